// The inspector's report reader on any bytes, and the report printed as the
// inspector prints it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "session/report_printing.h"
#include "session/report_wire.h"
#include "session/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ce::session::Reader reader(std::span(data, size));
    const auto report = ce::session::ReadReport(reader);
    if (report) {
        ce::session::FormatText(*report);
        ce::session::FormatJson(*report);
        report->Find(u"SysListView32");
    }
    return 0;
}
