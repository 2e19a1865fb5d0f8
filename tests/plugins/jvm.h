#pragma once
// The JVM of the test process: started once by main() with the stand-in classes and -Xcheck:jni.
// Each JVM test derives from JvmTest, which fails when the JVM printed a warning meanwhile.
#include "engine/bridge/bridge.h"

#include <gtest/gtest.h>

#include <string>

namespace jvmtest
{
using engine::bridge::Java;
using engine::bridge::Returns;

// The stand-in recorder's calls since the last take, one per line.
inline std::string takeCalls()
{
    return Java::callStatic ("standin.Recorder", "take", "()Ljava/lang/String;", Returns::text, {}).text;
}
inline void failIn (const std::string& method)
{
    Java::callStatic ("standin.Recorder", "failIn", "(Ljava/lang/String;)V", Returns::nothing, { method });
}
inline void answer (const std::string& method, const std::string& value)
{
    Java::callStatic ("standin.Recorder", "answer", "(Ljava/lang/String;Ljava/lang/String;)V", Returns::nothing, { method, value });
}

class JvmTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (Java::available());
        Java::clearVmOutput();
        takeCalls();
        failIn ("");
        Java::callStatic ("standin.Recorder", "clearAnswers", "()V", Returns::nothing, {});
    }
    void TearDown() override
    {
        const auto out = Java::vmOutput();
        EXPECT_EQ (out.find ("WARNING"), std::string::npos) << out;
    }
};
} // namespace jvmtest
