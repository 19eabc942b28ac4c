/*
 * Records the default audio input by doing the Qt work on one private thread and pushing mono
 * float samples from there to a receiver. Public calls queue a closure to that thread and wait for
 * it, so the state needs no lock. Opening picks a format, builds a converter if the device can't
 * give mono float at the wanted rate, and then reads on the device's own signal as well as on a
 * timer. Closing drains the device before letting it go, and each start first closes the run
 * before it.
 */
#include "platform/audio_io/MicrophoneInput.h"

#include <optional>
#include <vector>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include "platform/media/MediaError.h"
#include "platform/media/SampleConverter.h"

namespace pelmora {
namespace {

std::optional<PcmType> pcmType(QAudioFormat::SampleFormat format) {
    switch (format) {
        case QAudioFormat::UInt8: return PcmType::uint8;
        case QAudioFormat::Int16: return PcmType::int16;
        case QAudioFormat::Int32: return PcmType::int32;
        case QAudioFormat::Float: return PcmType::float32;
        default: return std::nullopt;
    }
}

// How often what the device holds is read besides its own signal.
constexpr int kReadIntervalMs = 20;

}  // namespace

struct MicrophoneInput::State {
    QThread thread;
    QObject anchor;  // lives on the device's thread; work is queued to it
    // Owned by the device's thread.
    std::unique_ptr<QAudioSource> source;
    QIODevice* device = nullptr;
    std::unique_ptr<QTimer> poll;
    std::unique_ptr<SampleConverter> converter;  // when the device gives another form
    std::vector<float> converted;
    Receiver receiver;
    std::string failure;  // why the last open failed

    State() {
        thread.setObjectName("pelmora-audio-in");
        anchor.moveToThread(&thread);
        thread.start();
    }
    // The timer and source made in open must be gone by now: the destructor of MicrophoneInput
    // stops first, so that close destroys them on the thread that runs them, while its event loop
    // still turns.
    ~State() {
        thread.quit();
        thread.wait();
    }

    // Blocks until the work has run, which is why callers can capture their locals by reference.
    // Qt deadlocks when a blocking call is queued to the caller's own thread, so start, stop and
    // failureReason must not be called from inside a receiver.
    template <class F>
    void onDeviceThread(F work) {
        QMetaObject::invokeMethod(&anchor, std::move(work), Qt::BlockingQueuedConnection);
    }

    // On the device's thread: hands on everything the device holds.
    void read() {
        if (!device || !receiver) return;
        const QByteArray bytes = device->readAll();
        if (bytes.isEmpty()) return;
        if (!converter) {
            // No converter means the device itself delivers mono float at 48 kHz, so the bytes are
            // samples already: 3840 bytes are 960 samples, or 20 ms.
            receiver(reinterpret_cast<const float*>(bytes.constData()),
                     std::size_t(bytes.size()) / sizeof(float));
            return;
        }
        converted.clear();
        try {
            converter->convert(bytes.constData(), std::size_t(bytes.size()), converted);
        } catch (const MediaError&) {
            return;  // an unconvertible stretch is dropped
        }
        if (!converted.empty()) receiver(converted.data(), converted.size());
    }

    bool open(Receiver next) {
        failure.clear();
        const QAudioDevice input = QMediaDevices::defaultAudioInput();
        if (input.isNull()) {
            failure = MicrophoneInput::noInputReason;
            return false;
        }
        QAudioFormat format;
        format.setSampleRate(kSampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Float);
        if (!input.isFormatSupported(format)) {
            format = input.preferredFormat();
            const auto type = pcmType(format.sampleFormat());
            if (!type || format.sampleRate() <= 0 || format.channelCount() <= 0) {
                failure = MicrophoneInput::noFormatReason;
                return false;
            }
            try {
                converter = std::make_unique<SampleConverter>(
                    PcmShape{*type, format.sampleRate(), format.channelCount()}, kSampleRate);
            } catch (const MediaError&) {
                failure = MicrophoneInput::noFormatReason;
                return false;
            }
        }
        receiver = std::move(next);
        source = std::make_unique<QAudioSource>(input, format);
        device = source->start();
        if (!device || source->error() != QAudio::NoError) {
            // Undoes the converter, receiver and source set up so far, so that a refused open
            // leaves the same state as a closed one.
            close();
            failure = MicrophoneInput::refusedReason;
            return false;
        }
        QObject::connect(device, &QIODevice::readyRead, &anchor, [this] { read(); });
        poll = std::make_unique<QTimer>();
        QObject::connect(poll.get(), &QTimer::timeout, &anchor, [this] { read(); });
        poll->start(kReadIntervalMs);
        return true;
    }

    void close() {
        poll.reset();
        if (source) {
            read();  // what the device still holds belongs to the recording
            source->stop();
        }
        source.reset();
        device = nullptr;
        converter.reset();
        // Cleared after the final read, which would deliver nothing without a receiver.
        receiver = nullptr;
    }
};

MicrophoneInput::MicrophoneInput() : state_(std::make_unique<State>()) {}

MicrophoneInput::~MicrophoneInput() {
    stop();
}

std::string MicrophoneInput::failureReason() const {
    std::string reason;
    state_->onDeviceThread([&] { reason = state_->failure; });
    return reason;
}

bool MicrophoneInput::start(Receiver receiver) {
    stop();
    bool opened = false;
    state_->onDeviceThread([&] { opened = state_->open(std::move(receiver)); });
    return opened;
}

void MicrophoneInput::stop() {
    state_->onDeviceThread([&] { state_->close(); });
}

}  // namespace pelmora
