#include "jvm.h"

#include "engine/core/log.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    engine::log().setStderr (false);
    std::string error;
    // -Xrs: the JVM leaves the process's signals alone; -Xcheck:jni: every JNI misuse is reported.
    if (! engine::bridge::Java::startInProcess ({ "-Djava.class.path=" TRAXELO_JVM_CLASS_PATH, "-Xcheck:jni", "-Xrs" }, error))
    {
        std::fprintf (stderr, "cannot start the JVM: %s\n", error.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
