/*
 * Opens a finished media file afresh for each question a test asks and returns plain values, so no
 * library object outlives a call. readMedia counts and times packets without decoding them, while
 * decodePictures and decodeSound share one path: open, pick a stream, feed its packets to a
 * decoder, drain it, then free everything. The box and GIF functions parse raw bytes instead, and
 * the two sound measures work on the samples that decodeSound returns. A file that cannot be
 * opened gives an empty result rather than a test failure, so callers have to check for that
 * themselves.
 */
#pragma once
// What a written media file holds, read back through libavformat and libavcodec (not through
// our own readers): its streams, packets, decoded pictures and sound, and its top-level boxes.

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pelmora::testing {

struct StreamReadback {
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVCodecID codec = AV_CODEC_ID_NONE;
    std::uint32_t tag = 0;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    int packets = 0;
    double duration = 0;                  // seconds: the stream's end (last packet's end)
    std::vector<double> packetDurations;  // seconds, in decode order
};

// `opened` stays false both when the file cannot be opened and when its stream information cannot
// be read; the other fields then keep their defaults.
struct MediaReadback {
    bool opened = false;
    std::string formatName;
    double duration = 0;  // seconds, the container's
    std::vector<StreamReadback> streams;

    // The pointer leads into `streams`, so it is good only while this object lives and the vector
    // is unchanged. Null when there is no stream of that type.
    const StreamReadback* first(AVMediaType type) const {
        for (const StreamReadback& s : streams)
            if (s.type == type) return &s;
        return nullptr;
    }
};

inline MediaReadback readMedia(const std::filesystem::path& path) {
    MediaReadback out;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) return out;
    if (avformat_find_stream_info(context, nullptr) < 0) {
        avformat_close_input(&context);
        return out;
    }
    out.opened = true;
    out.formatName = context->iformat->name;
    // The container counts in units of 1/AV_TIME_BASE second; an unknown duration is a negative
    // value and becomes 0 here.
    out.duration = context->duration > 0 ? context->duration / double(AV_TIME_BASE) : 0;
    std::vector<std::int64_t> ends(context->nb_streams, 0);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters& p = *context->streams[i]->codecpar;
        StreamReadback s;
        s.type = p.codec_type;
        s.codec = p.codec_id;
        s.tag = p.codec_tag;
        s.width = p.width;
        s.height = p.height;
        s.sampleRate = p.sample_rate;
        s.channels = p.ch_layout.nb_channels;
        // Pushed in the container's order, so a packet's stream_index picks the matching entry
        // here and in `ends`.
        out.streams.push_back(s);
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(context, packet) >= 0) {
        const AVStream* stream = context->streams[packet->stream_index];
        StreamReadback& s = out.streams[packet->stream_index];
        ++s.packets;
        const double tb = av_q2d(stream->time_base);
        s.packetDurations.push_back(packet->duration * tb);
        if (packet->pts != AV_NOPTS_VALUE) {
            // Packets come in decode order, so the last one read need not end last. With times 0,
            // 3, 1, 2 and durations of 1, the largest end is 4 although the last packet ends at 3.
            const std::int64_t end = packet->pts + packet->duration;
            if (end > ends[packet->stream_index]) ends[packet->stream_index] = end;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        // Subtracting the start makes this a length, not an end position: an end of 49024 and a
        // start of 1024 at 1/48000 s per tick give 1 second.
        const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        out.streams[i].duration = (ends[i] - start) * av_q2d(stream->time_base);
    }
    avformat_close_input(&context);
    return out;
}

// Every decoded picture of the first video stream as 8-bit BGRA rows (width × height × 4).
struct DecodedPicture {
    int width = 0;
    int height = 0;
    // Longer than the picture itself, because decodePictures leaves room at the end: 64 x 48 takes
    // 12288 bytes of a 12864-byte buffer. Go by width and height, not by size().
    std::vector<std::uint8_t> bgra;
    double time = 0;
    // Rows follow each other without padding: in a picture 64 wide, (3, 2) starts at byte (2 * 64
    // + 3) * 4 = 524. The four bytes there are blue, green, red, alpha.
    const std::uint8_t* pixel(int x, int y) const {
        return bgra.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

inline std::vector<DecodedPicture> decodePictures(const std::filesystem::path& path) {
    std::vector<DecodedPicture> pictures;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) return pictures;
    avformat_find_stream_info(context, nullptr);
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&context);
        return pictures;
    }
    AVStream* stream = context->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto receive = [&] {
        // One packet may give no picture, one or several, so this takes pictures until the decoder
        // wants more input or has ended.
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            DecodedPicture picture;
            picture.width = frame->width;
            picture.height = frame->height;
            // Ticks of the stream's time base turned into seconds. `stream` belongs to `context`,
            // which therefore has to stay open until the last receive().
            picture.time = frame->best_effort_timestamp * av_q2d(stream->time_base);
            // libswscale's vector code may write a little past the last row.
            picture.bgra.resize(static_cast<std::size_t>(frame->width) * (frame->height + 2) * 4 +
                                64);
            // The size stays the same, so this only converts the pixel format; the flags ask for
            // chroma at full resolution and accurate rounding, which keeps colours close enough to
            // compare.
            SwsContext* scale = sws_getContext(
                frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                frame->width, frame->height, AV_PIX_FMT_BGRA,
                SWS_POINT | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
            // libswscale does not take the matrix from the frame and would use its BT.601 default,
            // shifting the colours. Only the source matrix and range (0: studio range) are
            // replaced; the other settings are read first and handed back.
            if (frame->colorspace == AVCOL_SPC_BT709) {
                int* inv;
                int* table;
                int srcRange, dstRange, b, c, s;
                sws_getColorspaceDetails(scale, &inv, &srcRange, &table, &dstRange, &b, &c, &s);
                sws_setColorspaceDetails(scale, sws_getCoefficients(SWS_CS_ITU709), 0, table, 1, b,
                                         c, s);
            }
            uint8_t* dst[1] = {picture.bgra.data()};
            int dstStride[1] = {frame->width * 4};
            sws_scale(scale, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
            sws_freeContext(scale);
            pictures.push_back(std::move(picture));
        }
    };
    while (av_read_frame(context, packet) >= 0) {
        // Packets of other streams, and those the decoder refuses, are passed over; reading goes
        // on.
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0) receive();
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the input is over, so it releases the pictures it still
    // holds back for reordering. Without it the last ones would be missing.
    avcodec_send_packet(decoder, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&context);
    return pictures;
}

// The first sound stream decoded to 48 kHz interleaved stereo floats.
inline std::vector<float> decodeSound(const std::filesystem::path& path) {
    std::vector<float> samples;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) return samples;
    avformat_find_stream_info(context, nullptr);
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&context);
        return samples;
    }
    AVStream* stream = context->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    SwrContext* resample = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // The input side is described by the opened decoder, so whatever layout, format and rate the
    // file has, the output is stereo float at 48 kHz.
    swr_alloc_set_opts2(&resample, &stereo, AV_SAMPLE_FMT_FLT, 48000, &decoder->ch_layout,
                        decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    swr_init(resample);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto receive = [&] {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            // An upper bound in samples per channel, hence twice as many floats for stereo. The
            // count really written comes back from swr_convert, and just that part of the chunk is
            // kept.
            const int room = swr_get_out_samples(resample, frame->nb_samples);
            std::vector<float> chunk(static_cast<std::size_t>(room) * 2);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(chunk.data())};
            const int got =
                swr_convert(resample, out, room, const_cast<const uint8_t**>(frame->extended_data),
                            frame->nb_samples);
            if (got > 0) samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * 2);
        }
    };
    while (av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0) receive();
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&resample);
    avcodec_free_context(&decoder);
    avformat_close_input(&context);
    return samples;
}

// The root-level box types of an MPEG-4 file, in file order.
inline std::vector<std::string> topLevelBoxes(const std::filesystem::path& path) {
    std::vector<std::string> boxes;
    std::ifstream in(path, std::ios::binary);
    while (in) {
        unsigned char header[8];
        if (!in.read(reinterpret_cast<char*>(header), 8)) break;
        // Sizes are big-endian and count the header too. The type is listed before the size is
        // judged, so a box with an unusable size still appears as the last entry.
        std::uint64_t size =
            (std::uint64_t(header[0]) << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
        boxes.emplace_back(reinterpret_cast<char*>(header + 4), 4);
        std::uint64_t headerSize = 8;
        // A size of 1 means that the real one follows the type as 64 bits, which makes the header
        // 16 bytes long.
        if (size == 1) {
            unsigned char large[8];
            if (!in.read(reinterpret_cast<char*>(large), 8)) break;
            size = 0;
            for (unsigned char b : large) size = (size << 8) | b;
            headerSize = 16;
        }
        // Size 0 means the box reaches to the end of the file, so nothing can follow it.
        if (size == 0) break;
        // A size below the header's own would make the unsigned subtraction below wrap around.
        if (size < headerSize) break;
        in.seekg(static_cast<std::streamoff>(size - headerSize), std::ios::cur);
    }
    return boxes;
}

// Root mean square of one channel of interleaved stereo over [from, to) seconds at 48 kHz.
inline double rmsLevel(const std::vector<float>& stereo, double from, double to, int channel = 0) {
    const std::size_t a = static_cast<std::size_t>(from * 48000);
    // Samples are counted per channel, and the end is cut to the sound there is. A range wholly
    // past the end leaves the count at 0 and gives level 0.
    const std::size_t b = std::min(stereo.size() / 2, static_cast<std::size_t>(to * 48000));
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = a; i < b; ++i, ++count) {
        const double v = stereo[i * 2 + channel];
        sum += v * v;
    }
    // A full sine wave of amplitude 0.5 gives about 0.354.
    return count ? std::sqrt(sum / count) : 0;
}

// The dominant frequency by zero crossings of one channel over [from, to) seconds at 48 kHz.
inline double zeroCrossingFrequency(const std::vector<float>& stereo, double from, double to) {
    const std::size_t a = static_cast<std::size_t>(from * 48000);
    const std::size_t b = std::min(stereo.size() / 2, static_cast<std::size_t>(to * 48000));
    int crossings = 0;
    for (std::size_t i = a + 1; i < b; ++i)
        if ((stereo[(i - 1) * 2] < 0) != (stereo[i * 2] < 0)) ++crossings;
    // A wave crosses zero twice a cycle: 880 crossings in one second make 440 Hz. Only the left
    // channel is looked at, and an empty range gives 0.
    return b > a ? crossings / 2.0 / ((b - a) / 48000.0) : 0;
}

// True when the file holds an application extension that loops for ever (NETSCAPE2.0, count 0).
inline bool gifLoopsForever(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::size_t at = bytes.find("NETSCAPE2.0");
    // 16 bytes are the 11 of the name, a length byte, three bytes of data and the closing zero.
    if (at == std::string::npos || at + 16 > bytes.size()) return false;
    // A sub-block of length 3 with id 1, then the loop count in two bytes, where 0 stands for no
    // limit.
    return bytes[at + 11] == 3 && bytes[at + 12] == 1 && bytes[at + 13] == 0 && bytes[at + 14] == 0;
}

// The delays (centiseconds) of a GIF's graphic control extensions, in file order.
inline std::vector<int> gifDelays(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int> delays;
    // Walk the blocks properly so that image data never passes for an extension.
    std::size_t i = 13;
    // The 6-byte signature and the 7-byte screen descriptor come first; the flags at byte 10 tell
    // whether a global colour table follows.
    if (bytes.size() < 13 || bytes.compare(0, 3, "GIF") != 0) return delays;
    const unsigned char flags = bytes[10];
    // The low three bits n stand for 2^(n+1) colours of 3 bytes: n = 7 gives 256 colours, 768
    // bytes.
    if (flags & 0x80) i += 3u * (1u << ((flags & 7) + 1));
    // Data comes in runs led by a length byte, and a length of 0 ends them. On cut-off data `i`
    // may land past the end, which stops both loops.
    auto skipSubBlocks = [&] {
        while (i < bytes.size()) {
            const unsigned char n = bytes[i++];
            if (n == 0) break;
            i += n;
        }
    };
    while (i < bytes.size()) {
        const unsigned char kind = bytes[i++];
        if (kind == 0x3B) break;
        if (kind == 0x21) {
            const unsigned char label = bytes[i++];
            if (label == 0xF9 && i + 4 < bytes.size()) {
                // `i` is still at the block's length byte, so the little-endian delay lies 2 and 3
                // bytes on, and skipSubBlocks can start from here. The casts keep a byte such as
                // 200 from turning into -56.
                delays.push_back(static_cast<unsigned char>(bytes[i + 2]) |
                                 (static_cast<unsigned char>(bytes[i + 3]) << 8));
            }
            skipSubBlocks();
        } else if (kind == 0x2C) {
            if (i + 9 > bytes.size()) break;
            // The last of the descriptor's 9 bytes; its top bit announces a local colour table,
            // sized like the global one.
            const unsigned char imageFlags = bytes[i + 8];
            i += 9;
            if (imageFlags & 0x80) i += 3u * (1u << ((imageFlags & 7) + 1));
            ++i;  // LZW minimum code size
            skipSubBlocks();
        } else {
            // An unknown block has no known length to skip, so the walk ends with the delays found
            // so far.
            break;
        }
    }
    return delays;
}

}  // namespace pelmora::testing
