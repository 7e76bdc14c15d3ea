#include "file_trash.h"

#include "os_files.h"

namespace {

class TTrashingFileLayer final : public TForwardingFileLayer {
public:
    bool Trash(const std::string& Path, int& Error) override { return FileTrash(Path, Error); }
};

} // namespace

TFileLayer& SystemFileLayerWithTrash() {
    static TTrashingFileLayer layer;
    return layer;
}
