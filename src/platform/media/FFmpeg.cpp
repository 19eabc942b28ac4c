/*
 * Opens media files and decoders through FFmpeg and hands the results out in owning pointers, so
 * an early return frees what was built so far. openInput runs in two passes: it opens the file
 * once to probe its format, checks that against the refused list, then opens it again with the
 * format fixed. The stream picked by firstStream from such a context can go to openDecoder.
 * Failures come back as null, with a text in the optional error string.
 */
#include "platform/media/FFmpeg.h"

extern "C" {
#include <libavutil/log.h>
}

#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace pelmora::av {
namespace {

// FFmpeg reports at "info" level by default, so every palette made for a GIF frame and every
// encoder's settings would land on the user's terminal; only errors are worth showing.
const bool kQuietLogs = [] {
    // The level belongs to the whole process and is set while static objects are initialised.
    av_log_set_level(AV_LOG_ERROR);
    return true;
}();

// Demuxers that read other files or network addresses named inside the file.
constexpr std::array<std::string_view, 8> kRefusedFormats = {
    "hls", "dash", "concat", "imf", "sdp", "rtsp", "rtp", "webm_dash_manifest"};

bool isRefused(const AVInputFormat* format) {
    // Without a name there is nothing to check against the list, so an unknown format counts as
    // refused.
    if (!format || !format->name) return true;
    // A format name may list several names separated by commas.
    std::string_view names = format->name;
    // Whole names are compared, one per round: "mov,mp4" gives "mov", then "mp4", where no comma
    // is left and the loop ends.
    while (!names.empty()) {
        const std::size_t comma = names.find(',');
        const std::string_view name = names.substr(0, comma);
        for (const std::string_view refused : kRefusedFormats) {
            if (name == refused) return true;
        }
        if (comma == std::string_view::npos) break;
        names.remove_prefix(comma + 1);
    }
    return false;
}

void report(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The "file:" prefix keeps a colon in a file name from being read as a protocol. If the absolute
// path cannot be made, the path is used as given.
std::string fileUrl(const std::filesystem::path& path) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return "file:" + (absolute.empty() ? path : absolute).string();
}

// FFmpeg leaves the options it did not use in the dictionary; the destructor frees them on every
// return.
struct Dictionary {
    AVDictionary* entries = nullptr;
    ~Dictionary() { av_dict_free(&entries); }
};

}  // namespace

std::string errorText(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    if (av_strerror(code, text.data(), text.size()) < 0) return "error " + std::to_string(code);
    return text.data();
}

InputContext openInput(const std::filesystem::path& path, std::string* error,
                       const AVIOInterruptCB* interrupt) {
    const std::string url = fileUrl(path);

    // Decide the format from the file's own bytes before any demuxer reads it.
    const AVInputFormat* format = nullptr;
    {
        Dictionary options;
        av_dict_set(&options.entries, "protocol_whitelist", "file", 0);
        AVIOContext* io = nullptr;
        int code = avio_open2(&io, url.c_str(), AVIO_FLAG_READ, interrupt, &options.entries);
        if (code < 0) {
            report(error, errorText(code));
            return nullptr;
        }
        code = av_probe_input_buffer2(io, &format, url.c_str(), nullptr, 0, 0);
        avio_closep(&io);
        if (code < 0) {
            report(error, errorText(code));
            return nullptr;
        }
    }
    if (isRefused(format)) {
        report(error,
               std::string("refused format ") + (format && format->name ? format->name : ""));
        return nullptr;
    }

    Dictionary options;
    av_dict_set(&options.entries, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        report(error, errorText(AVERROR(ENOMEM)));
        return nullptr;
    }
    // Set before opening, so that the blocking reads of avformat_open_input can be interrupted
    // too.
    if (interrupt) raw->interrupt_callback = *interrupt;
    // On failure avformat_open_input frees the context itself.
    int code = avformat_open_input(&raw, url.c_str(), format, &options.entries);
    if (code < 0) {
        report(error, errorText(code));
        return nullptr;
    }
    // Owned from here on: a failure below closes the input through the deleter.
    InputContext context(raw);
    code = avformat_find_stream_info(context.get(), nullptr);
    if (code < 0) {
        report(error, errorText(code));
        return nullptr;
    }
    return context;
}

CodecContext openDecoder(const AVStream& stream, std::string* error, int threads) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) {
        report(error, "no decoder");
        return nullptr;
    }
    CodecContext context(avcodec_alloc_context3(codec));
    if (!context) {
        report(error, errorText(AVERROR(ENOMEM)));
        return nullptr;
    }
    int code = avcodec_parameters_to_context(context.get(), stream.codecpar);
    if (code >= 0) {
        context->pkt_timebase = stream.time_base;
        Dictionary options;
        // av_dict_set copies the value, so the temporary string may go right after the call. Zero
        // or a negative count gives "auto".
        av_dict_set(&options.entries, "threads",
                    threads > 0 ? std::to_string(threads).c_str() : "auto", 0);
        code = avcodec_open2(context.get(), codec, &options.entries);
    }
    if (code < 0) {
        report(error, errorText(code));
        return nullptr;
    }
    return context;
}

Frame makeFrame() {
    return Frame(av_frame_alloc());
}

Packet makePacket() {
    return Packet(av_packet_alloc());
}

bool isAttachedPicture(const AVStream& stream) {
    return (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

AVStream* firstStream(const AVFormatContext& context, AVMediaType type) {
    for (unsigned index = 0; index < context.nb_streams; ++index) {
        AVStream* stream = context.streams[index];
        // Cover art is listed as a video stream, so a sound file would otherwise seem to hold
        // video.
        if (stream->codecpar->codec_type == type && !isAttachedPicture(*stream)) return stream;
    }
    return nullptr;
}

}  // namespace pelmora::av
