#include "support/qzml/qzmltesting.h"

#include "support/core/resourcetesting.h"
#include "support/capture.h"

#include <framework/util/size.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Documents are files of the virtual file system: the data folder is searched
// first, then the write folder, where saved documents go.
class QZMLDocumentFilesTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        dataDir = mountDir("data");
        writeDir = tmp.file("write/");
        ASSERT_TRUE(g_resources.setWriteDir(writeDir));
    }

    // A plain text put into the data folder enciphered by the openssl tool,
    // as the build enciphers the sample data.
    void addEncipheredFile(const std::string& name, const std::string& text)
    {
        const std::string plain = tmp.file("plain-" + name);
        writeBytes(plain, text);
        opensslEncipher(buildKeys().key0, buildKeys().iv0, plain, dataDir + "/" + name);
    }

    std::string dataDir;
    std::string writeDir;
};

TEST_F(QZMLDocumentFilesTest, ReadsFilesEncipheredByTheRealTool)
{
    addEncipheredFile("window.kdx", "MainWindow\n  size: 800 600\n  title: \"The \\\"game\\\"\"\n");
    const QZMLDocumentPtr doc = QZMLDocument::parse("/window.kdx");
    EXPECT_EQ(doc->source(), "/window.kdx");
    const QZMLNodePtr window = doc->at("MainWindow");
    EXPECT_EQ(window->source(), "/window.kdx:1");
    EXPECT_EQ(window->valueAt<Size>("size"), Size(800, 600));
    EXPECT_EQ(window->valueAt<std::string>("title"), "The \"game\"");
}

TEST_F(QZMLDocumentFilesTest, SavesEncipheredAndReadsBack)
{
    const QZMLDocumentPtr doc = QZMLDocument::create();
    doc->writeAt("volume", 80);
    doc->writeAt("name", std::string("two\nlines"));
    QZMLNodePtr window = QZMLNode::create("window", true);
    window->writeAt("size", Size(800, 600));
    doc->addChild(window);

    ASSERT_TRUE(doc->save("/config.kcx"));
    EXPECT_EQ(doc->source(), "/config.kcx");
    // the real tool deciphers what was written
    EXPECT_EQ(opensslDecipher(buildKeys().key0, buildKeys().iv0, writeDir + "config.kcx"), doc->emit());

    const QZMLDocumentPtr loaded = QZMLDocument::parse("//config.kcx");
    EXPECT_EQ(loaded->source(), "/config.kcx");
    EXPECT_EQ(loaded->emit(), doc->emit());
    EXPECT_EQ(loaded->valueAt<int>("volume"), 80);
    EXPECT_EQ(loaded->valueAt<std::string>("name"), "two\nlines");
    EXPECT_EQ(loaded->at("window")->valueAt<Size>("size"), Size(800, 600));
    EXPECT_EQ(loaded->at("window")->source(), "/config.kcx:5");
}

TEST_F(QZMLDocumentFilesTest, ErrorsNameTheFile)
{
    addEncipheredFile("broken.kgx", "Module\n  name: x\n   bad\n");
    EXPECT_EQ(qzmlErrorOf([] { QZMLDocument::parse("/broken.kgx"); }),
              "QZML error in '/broken.kgx' at line 3: must indent every 2 spaces");

    addEncipheredFile("list.kgx", "Module\n  dependencies: [a, b\\q]\n");
    EXPECT_EQ(qzmlErrorOf([] { QZMLDocument::parse("/list.kgx"); }),
              "QZML error in '/list.kgx' at line 2: unknown escape sequence");

    // a file that cannot be read is the reader's error, passed on as it is
    try {
        QZMLDocument::parse("/missing.kcx");
        ADD_FAILURE() << "a missing file parsed";
    } catch (const QZMLException& e) {
        ADD_FAILURE() << "a missing file became a parse error: " << e.what();
    } catch (const stdext::exception& e) {
        EXPECT_NE(std::string(e.what()).find("unable to open file '/missing.kcx'"), std::string::npos) << e.what();
    }
}

TEST_F(QZMLDocumentFilesTest, AnEmptyFileIsAnEmptyDocument)
{
    writeBytes(dataDir + "/empty.kcx", "");
    const QZMLDocumentPtr doc = QZMLDocument::parse("/empty.kcx");
    EXPECT_TRUE(doc->allChildren().empty());
    EXPECT_EQ(doc->emit(), "\n");
}

} // namespace
