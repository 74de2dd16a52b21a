// cereg reads back what it and the programs write: numbers in decimal, text
// as UTF-8, names without regard to case; a missing key or value is an
// error with the registry's code.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/device_root.h"
#include "support/running_program.h"

namespace {

using testing_support::RunningProgram;

struct Ran {
    std::optional<int> status;
    std::string output;
    std::string errors;
};

// Runs the tool to its end and gathers both streams, reading them after WaitExit so that they hold
// all it wrote.
Ran Cereg(const std::vector<std::string>& arguments)
{
    RunningProgram cereg(RunningProgram::Unawaited{}, CEREG_PROGRAM, RunningProgram::StandardError::Kept, arguments);
    Ran ran;
    ran.status = cereg.WaitExit();
    ran.output = cereg.Output();
    ran.errors = cereg.Errors();
    return ran;
}

TEST(Cereg, GetPrintsWhatSetWrote)
{
    testing_support::TempDeviceRoot device;
    const std::string key = "Software\\Quorvik\\Tallyport";
    ASSERT_EQ(Cereg({"set", "HKLM", key, "Refresh", "dword", "2500"}).status, std::optional<int>(0));
    ASSERT_EQ(Cereg({"set", "HKLM", key, "Owner", "sz", "Zoë Ödegaard"}).status, std::optional<int>(0));
    // The same key and name under the other root, so that a mix-up of the two roots shows. The
    // hexadecimal value is read back as 4294967295, where a signed conversion would print -1.
    ASSERT_EQ(Cereg({"set", "HKCU", key, "Refresh", "dword", "0xFFFFFFFF"}).status, std::optional<int>(0));

    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;
        std::string errors;
    };
    // Status 0 is a value read, 1 a registry failure, whose error 2 is ERROR_FILE_NOT_FOUND, and 2
    // a malformed command: a missing name or an unknown root. For status 2 the errors field stays
    // empty and is not compared.
    const Case cases[] = {
        {{"get", "HKLM", key, "Refresh"}, 0, "2500\n", ""},
        {{"get", "HKLM", "software\\QUORVIK\\tallyport", "REFRESH"}, 0, "2500\n", ""},
        {{"get", "HKLM", key, "Owner"}, 0, "Zoë Ödegaard\n", ""},
        {{"get", "HKCU", key, "Refresh"}, 0, "4294967295\n", ""},
        {{"get", "HKLM", key, "Missing"}, 1, "", "cereg: reading the value failed with error 2\n"},
        {{"get", "HKLM", "Software\\Nobody", "Refresh"}, 1, "", "cereg: opening the key failed with error 2\n"},
        {{"get", "HKLM", key}, 2, "", ""},
        {{"get", "HKXX", key, "Refresh"}, 2, "", ""},
    };
    for (const Case& run : cases) {
        std::string shown;
        for (const std::string& word : run.arguments)
            shown += " " + word;
        SCOPED_TRACE("cereg" + shown);
        const Ran ran = Cereg(run.arguments);
        EXPECT_EQ(ran.status, std::optional<int>(run.status)) << ran.errors;
        EXPECT_EQ(ran.output, run.output);
        // rfind with start 0 can match only at the beginning, so it gives 0 when the usage line
        // comes first and npos otherwise. What follows that line is left open.
        if (run.status == 2)
            EXPECT_EQ(ran.errors.rfind("usage: cereg get HKLM|HKCU <key> <name>\n", 0), 0u) << ran.errors;
        else
            EXPECT_EQ(ran.errors, run.errors);
    }
}

} // namespace
