// The drag-and-drop library's record.
#include "dragdrop/library.h"

#include "drop_target.h"
#include "runtime/program.h"

namespace dragdrop {
namespace {

const rt::DataTypeRecord kTypes[] = {
    {"\xCD\xCF\xB7\xC5\xB6\xD4\xCF\xF3", "DropTarget", rt::kTypeHasEvents | rt::kTypeNoFace,  // 拖放对象
     &CreateDropTarget},
};

// Holds the services pointer from the start code until the end code, when null replaces it; other
// codes are ignored.
void Notify(int32_t code, const rt::RuntimeServices* services) {
  if (code == rt::kLibraryStart) SetServices(services);
  if (code == rt::kLibraryEnd) SetServices(nullptr);
}

// The 1 counts the entries of kTypes and must grow with the table.
const rt::LibraryRecord kLibrary{rt::kDragDropLibraryId, kTypes, 1, nullptr, 0, &Notify};

}  // namespace

const rt::LibraryRecord& DragDropLibrary() { return kLibrary; }

}  // namespace dragdrop
