#include "video/MovieExport.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "platform/imaging/Image.h"
#include "platform/media/EncoderPicture.h"
#include "platform/media/MovieWriter.h"
#include "video/CompositionPlayback.h"

namespace pelmora {

namespace {

constexpr int kMovieSampleRate = CompositionSoundRenderer::kSampleRate;
constexpr std::size_t kMovieSoundChunk = 4800;
// How far the sound may run ahead of the pictures written: the muxer holds what is ahead.
constexpr std::int64_t kSoundLead = kMovieSampleRate;

// A queue of at most `capacity` items between two stages, in a ring that never allocates once
// made. Stopping it wakes and fails every push and pop at once; closing it lets the consumer
// take what is left, then fails its pops.
template <typename T>
class Handoff {
public:
    explicit Handoff(std::size_t capacity) : items_(std::max<std::size_t>(capacity, 1)) {}

    bool push(T value) {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return stopped_ || count_ < items_.size(); });
        if (stopped_) return false;
        items_[(first_ + count_) % items_.size()] = std::move(value);
        ++count_;
        changed_.notify_all();
        return true;
    }
    std::optional<T> pop() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return stopped_ || closed_ || count_ > 0; });
        if (stopped_ || count_ == 0) return std::nullopt;
        std::optional<T> value(std::move(items_[first_]));
        items_[first_] = T();
        first_ = (first_ + 1) % items_.size();
        --count_;
        changed_.notify_all();
        return value;
    }
    void close() {
        std::lock_guard guard(lock_);
        closed_ = true;
        changed_.notify_all();
    }
    void stop() {
        std::lock_guard guard(lock_);
        stopped_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<T> items_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    bool closed_ = false;
    bool stopped_ = false;
};

// The first error of any stage, thrown on the exporting thread.
class StageErrors {
public:
    void record(std::exception_ptr error) {
        std::lock_guard guard(lock_);
        if (!first_) first_ = std::move(error);
    }
    void rethrow() {
        std::lock_guard guard(lock_);
        if (first_) std::rethrow_exception(first_);
    }

private:
    std::mutex lock_;
    std::exception_ptr first_;
};

// Sound frames that belong with the first `pictures` pictures.
std::int64_t soundFor(std::int64_t pictures, const MovieFrames& movie) {
    return std::min(pictures * kMovieSampleRate / movie.frameRate, movie.samples);
}

void writeSerially(const CompositionBuilder::Output& output, MovieWriter& writer,
                   const MovieFrames& movie, const std::function<void()>& beforeFrame,
                   const std::function<void(std::int64_t)>& afterFrame,
                   const std::function<void()>& failFrame) {
    const VideoComposition& video = *output.videoComposition;
    CompositionFrameSource source(output.composition, output.videoComposition);
    std::optional<CompositionSoundRenderer> sound;
    if (movie.withSound) sound.emplace(output.composition, output.audioMix);
    std::vector<float> chunk(kMovieSoundChunk * CompositionSoundRenderer::kChannels);
    std::int64_t soundDone = 0;
    auto soundUntil = [&](std::int64_t end) {
        while (sound && soundDone < end) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::int64_t>(kMovieSoundChunk, end - soundDone));
            sound->render(chunk.data(), n);
            writer.writeSound(chunk.data(), n);
            soundDone += static_cast<std::int64_t>(n);
        }
    };
    for (std::int64_t i = 0; i < movie.frames; ++i) {
        beforeFrame();
        CompositionResult result = source.frameAt(static_cast<double>(i) / movie.frameRate);
        QImage* image = std::get_if<QImage>(&result);
        if (!image || image->isNull()) failFrame();
        const QImage picture = writablePicture(std::move(*image), video.width, video.height);
        writer.writeFrame(picture.constBits(), picture.bytesPerLine());
        // Sound follows the pictures closely, so the muxer interleaves without hoarding.
        soundUntil(soundFor(i + 1, movie));
        afterFrame(i);
    }
    soundUntil(movie.samples);
}

// The stages of a concurrent export and their threads; stopping (or leaving) stops them all.
class Stages {
public:
    Stages(const CompositionBuilder::Output& output, MovieWriter& writer,
           const MovieFrames& movie, const ExportPipeline& pipeline)
        : output_(output),
          writer_(writer),
          movie_(movie),
          pipeline_(pipeline),
          composed_(static_cast<std::size_t>(std::max(pipeline.queueDepth, 1))),
          converted_(static_cast<std::size_t>(std::max(pipeline.queueDepth, 1))),
          free_(static_cast<std::size_t>(std::max(pipeline.queueDepth, 1)) + 2) {
        const VideoComposition& video = *output.videoComposition;
        // A picture for each place in the queue, one being converted and one being encoded.
        const int count = std::max(pipeline.queueDepth, 1) + 2;
        pictures_.reserve(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k) {
            pictures_.emplace_back(video.width, video.height);
            free_.push(k);
        }
        try {
            if (pipeline.composeIntoPictures) {
                threads_.emplace_back([this] { composeIntoPictures(); });
            } else {
                threads_.emplace_back([this] { compose(); });
                threads_.emplace_back([this] { convert(); });
            }
            if (movie.withSound) threads_.emplace_back([this] { mix(); });
        } catch (...) {
            stop();
            throw;
        }
    }

    ~Stages() { stop(); }
    Stages(const Stages&) = delete;
    Stages& operator=(const Stages&) = delete;

    // Encodes the pictures in order, on the calling thread.
    void encode(const std::function<void()>& beforeFrame,
                const std::function<void(std::int64_t)>& afterFrame,
                const std::function<void()>& failFrame) {
        for (std::int64_t i = 0; i < movie_.frames; ++i) {
            beforeFrame();
            const std::optional<int> slot = converted_.pop();
            if (!slot) {
                errors_.rethrow();
                failFrame();
            }
            if (*slot < 0) failFrame();
            writer_.writePicture(pictures_[static_cast<std::size_t>(*slot)]);
            free_.push(*slot);
            {
                std::lock_guard guard(soundLock_);
                picturesWritten_ = i + 1;
            }
            soundMayGo_.notify_all();
            afterFrame(i);
        }
        // Every stage ends by itself now; an error of the sound shows once it has.
        join();
        errors_.rethrow();
    }

private:
    // Draws each frame straight into a free picture: no BGRA picture between the compositor
    // and the encoder.
    void composeIntoPictures() {
        try {
            const VideoComposition& video = *output_.videoComposition;
            CompositionFrameSource source(output_.composition, output_.videoComposition);
            PictureConverter converter(video.width, video.height);
            for (std::int64_t i = 0; i < movie_.frames; ++i) {
                const std::optional<int> slot = free_.pop();
                if (!slot) return;
                bool drawn = false;
                {
                    // The recipe (and the decoded frames it holds) is let go before the next.
                    const std::optional<Image> recipe =
                        source.recipeAt(static_cast<double>(i) / movie_.frameRate);
                    drawn = recipe && converter.compose(*recipe,
                                                        pictures_[static_cast<std::size_t>(*slot)],
                                                        pipeline_.decodedPlanes);
                }
                if (!drawn) {
                    // The encoding stage stops at this frame.
                    converted_.push(-1);
                    return;
                }
                if (!converted_.push(*slot)) return;
            }
            converted_.close();
        } catch (...) {
            fail(std::current_exception());
        }
    }

    void compose() {
        try {
            CompositionFrameSource source(output_.composition, output_.videoComposition);
            for (std::int64_t i = 0; i < movie_.frames; ++i) {
                CompositionResult result = source.frameAt(static_cast<double>(i) / movie_.frameRate);
                std::optional<QImage> frame;
                if (QImage* image = std::get_if<QImage>(&result)) frame = std::move(*image);
                if (!composed_.push(std::move(frame))) return;
            }
            composed_.close();
        } catch (...) {
            fail(std::current_exception());
        }
    }

    void convert() {
        try {
            const VideoComposition& video = *output_.videoComposition;
            PictureConverter converter(video.width, video.height, pipeline_.conversionInBands);
            while (std::optional<std::optional<QImage>> frame = composed_.pop()) {
                if (!*frame || (*frame)->isNull()) {
                    // The encoding stage stops at this frame.
                    converted_.push(-1);
                    return;
                }
                const std::optional<int> slot = free_.pop();
                if (!slot) return;
                {
                    const QImage picture =
                        writablePicture(std::move(**frame), video.width, video.height);
                    frame->reset();
                    converter.convert(picture.constBits(), picture.bytesPerLine(),
                                      pictures_[static_cast<std::size_t>(*slot)]);
                }
                if (!converted_.push(*slot)) return;
            }
            converted_.close();
        } catch (...) {
            fail(std::current_exception());
        }
    }

    void mix() {
        try {
            CompositionSoundRenderer sound(output_.composition, output_.audioMix);
            std::vector<float> chunk(kMovieSoundChunk * CompositionSoundRenderer::kChannels);
            std::int64_t done = 0;
            while (done < movie_.samples) {
                std::int64_t allowed = 0;
                {
                    std::unique_lock guard(soundLock_);
                    soundMayGo_.wait(guard, [&] {
                        return stopping_ ||
                               done < soundFor(picturesWritten_, movie_) + kSoundLead ||
                               picturesWritten_ >= movie_.frames;
                    });
                    if (stopping_) return;
                    allowed = picturesWritten_ >= movie_.frames
                                  ? movie_.samples
                                  : std::min(movie_.samples,
                                             soundFor(picturesWritten_, movie_) + kSoundLead);
                }
                const std::size_t n = static_cast<std::size_t>(
                    std::min<std::int64_t>(kMovieSoundChunk, allowed - done));
                sound.render(chunk.data(), n);
                writer_.writeSound(chunk.data(), n);
                done += static_cast<std::int64_t>(n);
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }

    void fail(std::exception_ptr error) {
        errors_.record(std::move(error));
        stopQueues();
    }

    void stopQueues() {
        composed_.stop();
        converted_.stop();
        free_.stop();
        {
            std::lock_guard guard(soundLock_);
            stopping_ = true;
        }
        soundMayGo_.notify_all();
    }

    void stop() {
        stopQueues();
        join();
    }

    void join() {
        for (std::thread& thread : threads_)
            if (thread.joinable()) thread.join();
    }

    const CompositionBuilder::Output& output_;
    MovieWriter& writer_;
    const MovieFrames movie_;
    const ExportPipeline pipeline_;
    std::vector<EncoderPicture> pictures_;
    Handoff<std::optional<QImage>> composed_;  // none: the compositor failed on it
    Handoff<int> converted_;                   // a picture's index; -1: a frame failed
    Handoff<int> free_;                        // pictures ready to be converted into
    StageErrors errors_;
    std::mutex soundLock_;
    std::condition_variable soundMayGo_;
    std::int64_t picturesWritten_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

QImage writablePicture(QImage image, int width, int height) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied &&
        image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (image.width() != width || image.height() != height) {
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

void composeAhead(const CompositionBuilder::Output& output, std::int64_t count,
                  const std::function<double(std::int64_t)>& timeOf, int depth,
                  const std::function<void(std::int64_t, std::optional<QImage>&&)>& consume) {
    Handoff<std::optional<QImage>> composed(static_cast<std::size_t>(std::max(depth, 1)));
    StageErrors errors;
    std::thread composer([&] {
        try {
            CompositionFrameSource source(output.composition, output.videoComposition);
            for (std::int64_t i = 0; i < count; ++i) {
                CompositionResult result = source.frameAt(timeOf(i));
                std::optional<QImage> frame;
                if (QImage* image = std::get_if<QImage>(&result)) frame = std::move(*image);
                if (!composed.push(std::move(frame))) return;
            }
            composed.close();
        } catch (...) {
            errors.record(std::current_exception());
            composed.stop();
        }
    });
    try {
        for (std::int64_t i = 0; i < count; ++i) {
            std::optional<std::optional<QImage>> frame = composed.pop();
            if (!frame) break;
            consume(i, std::move(*frame));
        }
    } catch (...) {
        composed.stop();
        composer.join();
        throw;
    }
    composed.stop();
    composer.join();
    errors.rethrow();
}

void writeMovieFrames(const CompositionBuilder::Output& output, MovieWriter& writer,
                      const MovieFrames& movie, const ExportPipeline& pipeline,
                      const std::function<void()>& beforeFrame,
                      const std::function<void(std::int64_t)>& afterFrame,
                      const std::function<void()>& failFrame) {
    if (!pipeline.concurrent) {
        writeSerially(output, writer, movie, beforeFrame, afterFrame, failFrame);
        return;
    }
    Stages stages(output, writer, movie, pipeline);
    stages.encode(beforeFrame, afterFrame, failFrame);
}

}  // namespace pelmora
