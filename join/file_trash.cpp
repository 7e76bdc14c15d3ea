#include "file_trash.h"

#include "os_files.h"

namespace {

class TSystemTrash final : public TTrash {
public:
    bool Trash(const std::string& Path, int& Error) override { return FileTrash(Path, Error); }
};

} // namespace

TTrash& SystemTrash() {
    static TSystemTrash trash;
    return trash;
}
