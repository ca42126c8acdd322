// A focused edit box's caret blinks while the user works with the window and
// rests, shown steadily, once nothing has been typed or clicked for a while, as
// the desktop's own toolkits do by default: each blink is a wake-up and a
// repaint, twice a second for as long as the window stays open.
#pragma once

#include <chrono>

namespace core {

// Watches the application's input from the first call on; later calls do nothing.
void RestCaretWhenIdle();

// The quiet time after which the caret rests: 10 s unless a test sets it.
void SetCaretRestDelay(std::chrono::milliseconds delay);

}  // namespace core
