#pragma once
// The user's choices that outlive the process. Every assignment is written back at once, to
// the user defaults (under the member's name) or, for the two service keys, to the keychain;
// observers are told only when a value changed. Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "platform/defaults/UserDefaults.h"
#include "platform/net/Endpoints.h"
#include "state/CustomVoice.h"

namespace pelmora {

class AppSettings : public QObject {
    Q_OBJECT

public:
    // The real cloud service; the default of `cloudURL` unless the environment names another
    // (Endpoints).
    static constexpr std::string_view builtInCloudURL = Endpoints::builtInCloud;

    // Reads every member from `d` (and the two keys from the keychain); writes nothing.
    explicit AppSettings(UserDefaults& d, QObject* parent = nullptr);

    // The one instance, on the standard user defaults; made on first use, never released.
    static AppSettings& shared();

    // The store of the settings.
    UserDefaults& defaults() const { return d_; }

    const std::string& imageModel() const { return imageModel_; }
    const std::string& videoModel() const { return videoModel_; }
    const std::string& voiceModel() const { return voiceModel_; }
    const std::string& imageResolution() const { return imageResolution_; }
    bool shareToCommunity() const { return shareToCommunity_; }
    const std::string& cloudURL() const { return cloudURL_; }
    bool mcpEnabled() const { return mcpEnabled_; }
    int mcpPort() const { return mcpPort_; }
    const std::string& transcriptionLocale() const { return transcriptionLocale_; }
    const std::string& agentModel() const { return agentModel_; }
    // The hub repo of the on-device speech recogniser ("openai/whisper-base").
    const std::string& speechModel() const { return speechModel_; }
    // A folder of the user's own models, looked in before the hub's cache; empty for none.
    const std::string& speechModelFolder() const { return speechModelFolder_; }
    // The hub repo of the on-device writing model; empty for the default.
    const std::string& writingModel() const { return writingModel_; }
    // The hub repo of the on-device neural translator ("google-t5/t5-small").
    const std::string& translationModel() const { return translationModel_; }
    double monthlyBudgetUSD() const { return monthlyBudgetUSD_; }
    double spentUSD() const { return spentUSD_; }
    const std::string& spentMonth() const { return spentMonth_; }
    const std::vector<CustomVoice>& customVoices() const { return customVoices_; }
    const std::string& youtubeChannel() const { return youtubeChannel_; }
    const std::string& googleClientID() const { return googleClientID_; }
    // The main window's place and size when it last closed, "x y width height" in screen
    // points; empty before the first close.
    const std::string& mainWindowFrame() const { return mainWindowFrame_; }
    const std::string& falKey() const { return falKey_; }
    const std::string& anthropicKey() const { return anthropicKey_; }

    void setImageModel(std::string v);
    void setVideoModel(std::string v);
    void setVoiceModel(std::string v);
    void setImageResolution(std::string v);
    void setShareToCommunity(bool v);
    void setCloudURL(std::string v);
    void setMcpEnabled(bool v);
    void setMcpPort(int v);
    void setTranscriptionLocale(std::string v);
    void setAgentModel(std::string v);
    void setSpeechModel(std::string v);
    void setSpeechModelFolder(std::string v);
    void setWritingModel(std::string v);
    void setTranslationModel(std::string v);
    void setMonthlyBudgetUSD(double v);
    void setSpentUSD(double v);
    void setSpentMonth(std::string v);
    // A list that cannot be written leaves the stored list as it was.
    void setCustomVoices(std::vector<CustomVoice> v);
    void setYoutubeChannel(std::string v);
    void setGoogleClientID(std::string v);
    void setMainWindowFrame(std::string v);
    // The empty text removes the key from the keychain. False when the keychain did not take
    // the change (its previous item is then kept); the member holds the new text either way.
    bool setFalKey(std::string v);
    bool setAnthropicKey(std::string v);

    // Records spending with the user's own generation key. The first spending of a month
    // (by `currentMonthText`) starts the total again from zero.
    void addSpending(double amountUSD);

    // The default of `transcriptionLocale`, chosen for the system's locale.
    static std::string defaultTranscriptionLocale();
    // The common transcription locale for a locale identifier: the row that equals it
    // ("_" read as "-"), else the first row that starts with its first two characters, else
    // "en-US".
    static std::string chooseTranscriptionLocale(std::string_view localeIdentifier);
    // The month of now as the user's locale writes a year and a two-digit month.
    static std::string currentMonthText();

signals:
    void imageModelChanged();
    void videoModelChanged();
    void voiceModelChanged();
    void imageResolutionChanged();
    void shareToCommunityChanged();
    void cloudURLChanged();
    void mcpEnabledChanged();
    void mcpPortChanged();
    void transcriptionLocaleChanged();
    void agentModelChanged();
    void speechModelChanged();
    void speechModelFolderChanged();
    void writingModelChanged();
    void translationModelChanged();
    void monthlyBudgetUSDChanged();
    void spentUSDChanged();
    void spentMonthChanged();
    void customVoicesChanged();
    void youtubeChannelChanged();
    void googleClientIDChanged();
    void mainWindowFrameChanged();
    void falKeyChanged();
    void anthropicKeyChanged();

private:
    void assignText(std::string_view key, std::string& member, std::string v,
                    void (AppSettings::*changed)());
    template <class T>
    void store(T& member, T v, void (AppSettings::*changed)());

    UserDefaults& d_;
    std::string imageModel_;
    std::string videoModel_;
    std::string voiceModel_;
    std::string imageResolution_;
    bool shareToCommunity_;
    std::string cloudURL_;
    bool mcpEnabled_;
    int mcpPort_;
    std::string transcriptionLocale_;
    std::string agentModel_;
    std::string speechModel_;
    std::string speechModelFolder_;
    std::string writingModel_;
    std::string translationModel_;
    double monthlyBudgetUSD_;
    double spentUSD_;
    std::string spentMonth_;
    std::vector<CustomVoice> customVoices_;
    std::string youtubeChannel_;
    std::string googleClientID_;
    std::string mainWindowFrame_;
    std::string falKey_;
    std::string anthropicKey_;
};

}  // namespace pelmora
