/*
 * Adapts the platform's FileTrash to the TTrash interface through one shared, stateless object.
 */
#include "file_trash.h"

#include "os_files.h"

namespace {

class TSystemTrash final : public TTrash {
public:
    TTrashResult Trash(const std::string& Path, const TFileState& Expected, int& Error) override {
        return FileTrash(Path, Expected, Error);
    }
};

} // namespace

TTrash& SystemTrash() {
    // Built once, on the first call, even when threads race.
    static TSystemTrash trash;
    return trash;
}
