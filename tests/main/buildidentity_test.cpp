// The two deliverables tell scripts which one they are: the GLES build
// (kestrune-gles) names its commit "master" and draws through EGL, the
// desktop build "develop" and GLX.
#include "kestrunerun.h"

#include <support/tempdir.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(ProgramBuildIdentity, ScriptsSeeWhichBuildTheyRunIn)
{
#ifdef KESTRUNE_GLES
    const std::string expected = "probe build master X11-EGL\n";
#else
    const std::string expected = "probe build develop X11-GLX\n";
#endif
    TempDir dir;
    const fs::path plain = dir.path() / "plain";
    fs::copy(KESTRUNE_TEST_DATA "/main", plain, fs::copy_options::recursive);
    buildDataDirectory(plain.string(), dir.file("data"));
    KestruneRun run(dir.path().string(), {"--exit-on-run"});
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
    EXPECT_NE(run.out().find(expected), std::string::npos) << run.out();
}
