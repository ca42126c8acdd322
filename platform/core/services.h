// The runtime services the core library was started with, and the text helpers its components share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <QString>

#include "runtime/library.h"

namespace core {

void SetServices(const rt::RuntimeServices* services);
const rt::RuntimeServices* Services();

// The GBK bytes of a text value; null reads as the empty text.
std::string TextOf(uint64_t value);
// A fresh runtime-heap copy, or 0 for the empty text.
uint64_t HeapCopy(std::string_view gbk);
// Does nothing while the library is not started.
void RaiseEvent(rt::FormId form, rt::UnitId unit, int32_t event, int32_t argc = 0,
                const rt::EventArgRecord* args = nullptr);

QString ToQt(std::string_view gbk);
std::string FromQt(const QString& text);

}  // namespace core
