#pragma once
// The "Account & credits" pane: who is signed in to the cloud account and with how many
// credits, or how to sign in (the browser, or a pasted token), or a note while the cloud is not
// open yet; the account's last error; and what stays free without any account. It keeps no
// account data: every change of the account shows at once.

#include <optional>
#include <string>
#include <string_view>

#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace pelmora {

class AppModel;
class AccountCenter;

class AccountSettings : public QWidget {
    Q_OBJECT

public:
    explicit AccountSettings(AppModel& app, QWidget* parent = nullptr);

    enum class State { signedIn, signIn, cloudClosed };
    State state() const;

    // The avatar's letter: the e-mail's first character in upper case, "?" without one.
    static QString avatarLetter(const std::optional<std::string>& email);

    // Shown when no browser took the sign-in link: the link to copy.
    static constexpr std::string_view noBrowserText =
        "No browser could be opened on this computer. Open this link in a browser to sign in:";
    QWidget* noBrowserRow() const { return noBrowser_; }
    QLabel* linkLabel() const { return link_; }

    QLineEdit* tokenField() const { return token_; }
    QAbstractButton* connectButton() const { return connect_; }

private:
    void refresh();
    void submitToken();

    AccountCenter& account_;
    QWidget* signedIn_;
    QWidget* avatar_;
    QLabel* name_;
    QLabel* credits_;
    QWidget* signInRows_;
    QWidget* noBrowser_;
    QLabel* link_;
    QLineEdit* token_;
    QAbstractButton* connect_;
    QWidget* closedRows_;
    QLabel* error_;
};

}  // namespace pelmora
