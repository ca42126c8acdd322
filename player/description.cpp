// The main window and its twelve controls in the stored description form,
// built at compile time.
#include <array>

#include "player/program.h"
#include "runtime/codes.h"
#include "runtime/description_format.h"

namespace player {
namespace {

using rt::fmt::Bytes;
using rt::fmt::UnitRecord;

// 5 sets bits 0 and 2. The seven controls with this value are the buttons, edit boxes and slider;
// the other five controls pass 0, and the window passes 1, bit 0 alone.
constexpr uint32_t kVisibleTabStop = 5;

// The values are told apart by position alone, so adding, dropping or swapping a call changes the
// meaning of what follows it. Empty texts and pictures still need their call to hold their place.
constexpr rt::fmt::ByteVec WindowBlock() {
  return Bytes()
      .Word(6)           // version
      .Int(rt::border::kFixed)  // border
      .Int(1)            // picture layout
      .Word(0xff000000)  // background: button face
      .Int(0)            // maximise box
      .Int(1)            // minimise box
      .Int(1)            // control box
      .Int(rt::start_state::kCentred)  // start state
      .Int(1)            // movable
      .Int(0)            // music mode
      .Int(0)            // Enter moves the focus
      .Int(1)            // Esc closes
      .Int(0)            // F1 opens help
      .Int(0)            // help topic
      .Int(1)            // in the task bar
      .Int(0)            // drag anywhere
      .Int(0)            // shape
      .Int(0)            // topmost
      .Int(0)            // caption stays active
      .Counted("")       // window class
      .ByteString({})    // background picture
      .ByteString({})    // icon: the default one
      .ByteString({})    // background music
      .Counted("                               Zorvak.播.放.器")
      .Counted("")  // help file
      .Take();
}

// Only the caption differs between the buttons; the settings before it are the same for all four.
constexpr rt::fmt::ByteVec ButtonBlock(std::string_view caption) {
  return Bytes().Word(1).Int(0).Int(1).Int(1).ByteString({}).ByteString({}).Counted(caption).Take();
}

// Writes a word, seven numbers, eight zeros and seven empty texts, in that order. The loop counts
// are part of the layout, so changing one would shift the rest.
constexpr rt::fmt::ByteVec FileDialogBlock() {
  Bytes b;
  b.Word(1).Int(0).Int(0).Int(0).Int(1).Int(1).Int(1).Int(0);  // kind, filter index, switches
  for (int i = 0; i < 8; ++i) b.Int(0);                        // font and help settings
  for (int i = 0; i < 7; ++i) b.Counted("");                   // texts
  return b.Take();
}

// Sets the type, name, place, size and flags. Bindings and the settings block are left for Entry,
// and other fields keep their defaults.
constexpr UnitRecord Control(rt::ComponentTypeCode type, std::string_view name, int32_t left, int32_t top,
                             int32_t width, int32_t height, uint32_t flags) {
  UnitRecord r;
  r.type = type;
  r.name = name;
  r.left = left;
  r.top = top;
  r.width = width;
  r.height = height;
  r.flags = flags;
  return r;
}

// Completes its own copy of the record and encodes it at once, so bindings and block must be in
// place before Encode. A unit given neither is stored with both empty.
constexpr rt::fmt::UnitEntry Entry(rt::UnitId id, UnitRecord r, std::vector<rt::fmt::Binding> bindings = {},
                                   rt::fmt::ByteVec block = {}) {
  r.bindings = std::move(bindings);
  r.block = std::move(block);
  return {id, r.Encode()};
}

// The window's entry has to stay first, since the runtime takes the unit at index 0 as the window.
// Positions are relative to the window: the path box ends at 296 and the open button runs from 312
// to 360, inside the width of 380.
constexpr rt::fmt::ByteVec BuildDescription() {
  UnitRecord window = Control(kWindowType, "", 50, 50, 380, 250, 1);
  rt::fmt::Window main{.form = kMainWindow, .header_word0 = 0, .header_word1 = 0x19010004};
  main.units = {
      Entry(kWindowUnit, window, {}, WindowBlock()),
      Entry(kTimer, Control(kTimerType, "时钟1", 248, 8, 32, 24, 0), {{0, kHandlerTimerTick}},
            Bytes().Word(1).Int(100).Take()),
      Entry(kFileDialog, Control(kFileDialogType, "通用对话框1", 192, 8, 32, 24, 0), {}, FileDialogBlock()),
      Entry(kMediaPlayer, Control(kMediaPlayerType, "媒体播放1", 144, 8, 32, 24, 0)),
      Entry(kWaveDisplay, Control(kWaveDisplayType, "录音音波1", 80, 8, 40, 24, 0)),
      Entry(kDropTarget, Control(kDropTargetType, "拖放对象1", 8, 8, 48, 24, 0), {{3, kHandlerFilesDropped}},
            Bytes().Word(1).Int(0).Int(0).Int(0).Int(1).Take()),
      Entry(kStopButton, Control(kButtonType, "按钮停止", 184, 168, 48, 32, kVisibleTabStop),
            {{0, kHandlerStopClicked}}, ButtonBlock("停止")),
      Entry(kPauseButton, Control(kButtonType, "按钮暂停", 96, 168, 48, 32, kVisibleTabStop),
            {{0, kHandlerPauseClicked}}, ButtonBlock("暂停")),
      Entry(kPlayButton, Control(kButtonType, "按钮播放", 16, 168, 48, 32, kVisibleTabStop),
            {{0, kHandlerPlayClicked}}, ButtonBlock("播放")),
      Entry(kStateBox, Control(kEditBoxType, "编辑框2", 312, 104, 56, 24, kVisibleTabStop)),
      Entry(kProgressSlider, Control(kSliderType, "滑块条进度", 0, 96, 296, 32, kVisibleTabStop)),
      Entry(kOpenButton, Control(kButtonType, "按钮打开", 312, 32, 48, 32, kVisibleTabStop),
            {{0, kHandlerOpenClicked}}, ButtonBlock("打开")),
      Entry(kPathBox, Control(kEditBoxType, "编辑框目录", 0, 32, 296, 32, kVisibleTabStop)),
  };
  return rt::fmt::EncodeDescription({main});
}

// The description is built twice because a vector's memory cannot outlive constant evaluation. The
// first build gives only the length, which the array type needs; the second is copied into the
// array.
constexpr size_t kSize = BuildDescription().size();
constexpr std::array<uint8_t, kSize> kBytes = rt::fmt::ToArray<kSize>(BuildDescription());

}  // namespace

// Points to static storage, valid for the whole run and not to be freed. The bytes have no end
// mark to rely on, so pass DescriptionSize along with it.
const uint8_t* Description() { return kBytes.data(); }
size_t DescriptionSize() { return kSize; }

}  // namespace player
