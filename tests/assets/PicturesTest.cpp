// The pictures built into the program: present under :/malvorin, readable by Qt's image
// plugins, of the sizes the windows lay out, and fit for what stands on them.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <memory>
#include <ostream>

#include "PictureChecks.h"

namespace {

using malvorin::test::coverage;
using malvorin::test::lightestGrey;

struct Picture {
    const char* name;  // test name
    const char* path;
    QSize size;
    QByteArray format;
};

std::ostream& operator<<(std::ostream& out, const Picture& p) {
    return out << p.path;
}

QImage readImage(const char* path, QByteArray* format = nullptr) {
    QImageReader reader(QString::fromLatin1(path));
    if (format != nullptr) {
        *format = reader.format();  // what the content says, before reading consumes it
    }
    QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << path << ": " << reader.errorString().toStdString();
    return image;
}

class PictureTest : public testing::TestWithParam<Picture> {};

TEST_P(PictureTest, IsBuiltInWithItsSizeAndFormat) {
    const Picture& p = GetParam();
    QByteArray format;
    const QImage image = readImage(p.path, &format);
    EXPECT_EQ(image.size(), p.size);
    EXPECT_EQ(format, p.format);
    // The windows show the pictures through QPixmap.
    const QPixmap pixmap(QString::fromLatin1(p.path));
    EXPECT_EQ(pixmap.size(), p.size);
}

const Picture kPictures[] = {
    {"background", ":/malvorin/background.jpg", {610, 468}, "jpeg"},
    {"icon", ":/malvorin/malvorin.png", {32, 32}, "png"},
    {"abrir", ":/malvorin/buttons/abrir.png", {16, 16}, "png"},
    {"banco", ":/malvorin/buttons/banco.png", {16, 16}, "png"},
    {"adicionar", ":/malvorin/buttons/adicionar.png", {16, 16}, "png"},
    {"novo", ":/malvorin/buttons/novo.png", {16, 16}, "png"},
    {"sair", ":/malvorin/buttons/sair.png", {16, 16}, "png"},
    {"ver", ":/malvorin/buttons/ver.png", {16, 16}, "png"},
    {"voltar", ":/malvorin/buttons/voltar.png", {16, 16}, "png"},
};

INSTANTIATE_TEST_SUITE_P(Pictures, PictureTest, testing::ValuesIn(kPictures),
                         [](const testing::TestParamInfo<Picture>& info) {
                             return std::string(info.param.name);
                         });

class ButtonPictureTest : public testing::TestWithParam<Picture> {};

// A button picture has a shape on a transparent ground, so the button face shows around it.
TEST_P(ButtonPictureTest, HasTransparentGroundAndOpaqueShape) {
    const QImage image = readImage(GetParam().path);
    EXPECT_TRUE(image.hasAlphaChannel());
    const auto c = coverage(image);
    EXPECT_GT(c.transparent, 0);
    EXPECT_GT(c.opaque, 16);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ButtonPictureTest,
                         testing::ValuesIn(std::begin(kPictures) + 2, std::end(kPictures)),
                         [](const testing::TestParamInfo<Picture>& info) {
                             return std::string(info.param.name);
                         });

TEST(ProgramIcon, IsAPaletteImageOfAtMost256Colours) {
    const QImage icon = readImage(":/malvorin/malvorin.png");
    EXPECT_EQ(icon.format(), QImage::Format_Indexed8);
    EXPECT_GT(icon.colorCount(), 0);
    EXPECT_LE(icon.colorCount(), 256);
}

// White bold labels and the group boxes' titles stand on the picture from row 96 down; the
// name is written above them.
TEST(Background, IsDarkUnderTheNameAndLightWhereTheNameIs) {
    const QImage background = readImage(":/malvorin/background.jpg");
    EXPECT_LT(lightestGrey(background, 100, background.height()), 100);
    EXPECT_GT(lightestGrey(background, 0, 96), 200);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest does it at build time, without the test's environment) needs
    // no display.
    std::unique_ptr<QGuiApplication> app;
    if (!GTEST_FLAG_GET(list_tests)) {
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    return RUN_ALL_TESTS();
}
