// The core library's hold on the runtime services, and its text conversions.
#include "services.h"

#include <cstring>

#include "text/gbk.h"

namespace core {
namespace {
// One pointer, set when the library starts and cleared when it ends, gives the helpers here their
// way to the runtime; without it, text copies come out as 0 and events are dropped.
const rt::RuntimeServices* g_services = nullptr;
}

void SetServices(const rt::RuntimeServices* services) { g_services = services; }
const rt::RuntimeServices* Services() { return g_services; }

std::string TextOf(uint64_t value) {
  const char* text = rt::AsText(value);
  return text ? std::string(text) : std::string();
}

uint64_t HeapCopy(std::string_view gbk) {
  // 0 stands for the empty text and TextOf turns it back into one, so an empty property survives a
  // read and a write.
  if (gbk.empty() || !g_services || !g_services->alloc_text) return 0;
  return rt::TextValue(g_services->alloc_text(gbk.data(), gbk.size()));
}

void RaiseEvent(rt::FormId form, rt::UnitId unit, int32_t event, int32_t argc,
                const rt::EventArgRecord* args) {
  if (g_services && g_services->raise_event) g_services->raise_event(form, unit, event, argc, args);
}

QString ToQt(std::string_view gbk) { return QString::fromStdString(text::GbkToUtf8(gbk)); }
std::string FromQt(const QString& text) { return text::Utf8ToGbk(text.toStdString()); }

}  // namespace core
