#include <windows.h>

#include "platform/jpeg_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "test_resources.h"

using namespace korvane;

namespace {

std::span<const unsigned char> ResourceBytes(int id) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (!found) {
        return {};
    }
    const auto* bytes =
        static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
    return {bytes, SizeofResource(module, found)};
}

std::vector<unsigned char> PhotoFile() {
    const auto bytes = ResourceBytes(IDR_ABOUT_PHOTO);
    return {bytes.begin(), bytes.end()};
}

TEST(JpegImage, EmbeddedPhotoDecodesToA32BitBitmapOfItsSize) {
    const JpegImage photo = LoadJpegResource(IDR_ABOUT_PHOTO);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo.width, 71);
    EXPECT_EQ(photo.height, 98);

    DIBSECTION section{};
    ASSERT_EQ(GetObjectW(photo.bitmap.get(), sizeof(section), &section), int{sizeof(section)});
    EXPECT_EQ(section.dsBm.bmWidth, 71);
    EXPECT_EQ(section.dsBm.bmHeight, 98);
    EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
    // That its rows run from the top shows in the comparison with the reference below.
}

TEST(JpegImage, EmbeddedPhotoMatchesAnotherDecodersPixelsFromTheTopRow) {
    const auto reference = ResourceBytes(IDR_ABOUT_PHOTO_REFERENCE);
    if (reference.empty()) {
        GTEST_SKIP() << "built without ImageMagick's reference decoding";
    }
    const JpegImage photo = LoadJpegResource(IDR_ABOUT_PHOTO);
    ASSERT_TRUE(photo);
    ASSERT_EQ(reference.size(), std::size_t{71 * 98 * 3});

    DIBSECTION section{};
    ASSERT_TRUE(GetObjectW(photo.bitmap.get(), sizeof(section), &section));
    const auto* bits = static_cast<const unsigned char*>(section.dsBm.bmBits);
    // Decoders may round a colour component differently by a step or two.
    const int tolerance = 3;
    int worst = 0;
    for (int y = 0; y < 98; ++y) {
        for (int x = 0; x < 71; ++x) {
            const unsigned char* bgra = bits + y * section.dsBm.bmWidthBytes + x * 4;
            const unsigned char* rgb = reference.data() + (y * 71 + x) * 3;
            worst = std::max({worst, std::abs(bgra[2] - rgb[0]), std::abs(bgra[1] - rgb[1]),
                              std::abs(bgra[0] - rgb[2])});
            ASSERT_EQ(bgra[3], 0xFF) << "opaque, at " << x << "," << y;
        }
    }
    EXPECT_LE(worst, tolerance);
}

TEST(JpegImage, MissingResourceGivesAnEmptyPicture) {
    const JpegImage none = LoadJpegResource(999);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
}

// Every cut of the file must fail cleanly, whichever step of decoding it stops in.
TEST(JpegImage, EveryTruncationGivesAnEmptyPicture) {
    const std::vector<unsigned char> file = PhotoFile();
    ASSERT_GT(file.size(), 1000u);
    ASSERT_TRUE(DecodeJpeg(file)) << "the whole file decodes";
    for (std::size_t length = 0; length < file.size(); ++length) {
        ASSERT_FALSE(DecodeJpeg(std::span(file).first(length))) << "cut at " << length;
    }
}

struct Damage {
    const char* name;
    std::vector<unsigned char> (*make)(std::vector<unsigned char>);

    friend void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }
};

// Offset of the first JPEG marker of the given kind, or 0 when absent.
std::size_t FindMarker(const std::vector<unsigned char>& file, unsigned char kind) {
    for (std::size_t i = 2; i + 1 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == kind) {
            return i;
        }
    }
    return 0;
}

const Damage kDamages[] = {
    {"text, not a picture",
     [](std::vector<unsigned char>) {
         const std::string text = "Korvane: not a picture at all\r\n";
         return std::vector<unsigned char>(text.begin(), text.end());
     }},
    {"start marker then zeros",
     [](std::vector<unsigned char>) {
         std::vector<unsigned char> bytes(4096, 0);
         bytes[0] = 0xFF;
         bytes[1] = 0xD8;
         return bytes;
     }},
    {"picture width zero",
     [](std::vector<unsigned char> file) {
         const std::size_t frame = FindMarker(file, 0xC0);  // SOF0
         file.at(frame + 7) = 0;
         file.at(frame + 8) = 0;
         return file;
     }},
    {"unknown frame kind",
     [](std::vector<unsigned char> file) {
         file.at(FindMarker(file, 0xC0) + 1) = 0xC3;  // lossless, which is not decoded here
         return file;
     }},
    {"Huffman table destroyed",
     [](std::vector<unsigned char> file) {
         const std::size_t table = FindMarker(file, 0xC4);  // DHT
         for (std::size_t i = table + 5; i < table + 21; ++i) {
             file.at(i) = 0xFF;
         }
         return file;
     }},
    {"restart marker in the middle of the scan",
     [](std::vector<unsigned char> file) {
         const std::size_t scan = FindMarker(file, 0xDA);  // SOS
         const std::size_t middle = scan + (file.size() - scan) / 2;
         file.at(middle) = 0xFF;
         file.at(middle + 1) = 0xD3;
         return file;
     }},
    {"scan replaced by garbage",
     [](std::vector<unsigned char> file) {
         const std::size_t scan = FindMarker(file, 0xDA);
         for (std::size_t i = scan + 14; i + 2 < file.size(); ++i) {
             file[i] = static_cast<unsigned char>(i * 7919 % 251);
         }
         return file;
     }},
};

class DamagedJpeg : public testing::TestWithParam<Damage> {};

TEST_P(DamagedJpeg, GivesAnEmptyPicture) {
    const std::vector<unsigned char> file = PhotoFile();
    ASSERT_NE(FindMarker(file, 0xC0), 0u) << "the photo is a baseline JPEG";
    const JpegImage picture = DecodeJpeg(GetParam().make(file));
    EXPECT_FALSE(picture);
    EXPECT_EQ(picture.width, 0);
}

INSTANTIATE_TEST_SUITE_P(JpegImage, DamagedJpeg, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

}  // namespace
