// The picture of a render: the input's and the output's waveforms one above the other, with the
// program's name, the bar lines and the tail shaded. Always kPictureWidth x kPictureHeight. And
// its thumbnail: the output over the input's outline, without text, kThumbnailWidth x
// kThumbnailHeight.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render {

constexpr int kPictureWidth = 1200;
constexpr int kPictureHeight = 600;
constexpr int kThumbnailWidth = 480;
constexpr int kThumbnailHeight = 120;

// Smallest and largest sample of each pixel column, for the first two channels; filled block by
// block without allocating.
class Waveform {
public:
    // columns: the picture's (pictureColumns) or the thumbnail's (thumbnailColumns).
    Waveform(int64_t totalFrames, int channels, int columns);
    void add(const float* interleaved, int channels, int64_t frames);

    static int pictureColumns();
    static int thumbnailColumns();
    int columns() const { return columns_; }
    int channels() const { return channels_; }
    bool empty(int column) const { return high_[column * 2] < low_[column * 2]; }
    float low(int column, int channel) const { return low_[column * 2 + channel]; }
    float high(int column, int channel) const { return high_[column * 2 + channel]; }

private:
    int64_t total_, position_ = 0;
    int channels_, columns_;
    std::vector<float> low_, high_;
};

struct PictureText {
    std::string title;   // program number and name
    std::string detail;  // plug-in and transport
    std::string inputName, outputName;
};

struct PictureTime {
    int64_t inputFrames;  // where the tail begins
    int64_t totalFrames;
    double framesPerBar;
    int64_t startBar;
};

// Draws the picture and returns its PNG bytes.
std::vector<unsigned char> drawPicture(const Waveform& input, const Waveform& output,
                                       const PictureText& text, const PictureTime& time);

// Draws the thumbnail and returns its PNG bytes. The waveforms have thumbnailColumns.
std::vector<unsigned char> drawThumbnail(const Waveform& input, const Waveform& output,
                                         const PictureTime& time);

}  // namespace render
