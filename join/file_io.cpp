#include "file_io.h"

TFileLayer& SystemFileLayer() {
    static TFileLayer layer;
    return layer;
}
