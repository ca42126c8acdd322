// The table the description's handler references index.
#include "player/handlers.h"
#include "player/program.h"

namespace player {
namespace {
constexpr rt::EventHandler kEntries[kHandlerCount] = {
    OnFilesDropped,  // kHandlerFilesDropped
    OnOpenClicked,   // kHandlerOpenClicked
    OnPlayClicked,   // kHandlerPlayClicked
    OnPauseClicked,  // kHandlerPauseClicked
    OnStopClicked,   // kHandlerStopClicked
    OnTimerTick,     // kHandlerTimerTick
};
constexpr rt::HandlerTable kTable = {kEntries, kHandlerCount};
}  // namespace

const rt::HandlerTable& Handlers() { return kTable; }

}  // namespace player
