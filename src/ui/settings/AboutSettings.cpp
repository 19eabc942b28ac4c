/*
 * Builds the About pane once, in the constructor: a card titled with the version, a row holding
 * the logo mark beside the engine line, and the credits beneath. Nothing is connected or refreshed
 * afterwards, so the title keeps the version found at construction.
 */
#include "ui/settings/AboutSettings.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/ui/InterfaceFonts.h"
#include "ui/kit/Theme.h"
#include "ui/settings/SettingsCard.h"
#include "ui/shell/LogoMark.h"

namespace pelmora {

AboutSettings::AboutSettings(QWidget* parent) : QWidget(parent) {
    setObjectName("aboutPane");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    auto* card = new SettingsCard(
        titleText(), "Design, photo editing and video editing, with an AI at your side.", this);
    title_ = card->titleLabel();
    auto* row = new QWidget(card);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* mark = new LogoMark(44, row);
    mark->setObjectName("logoMark");
    line->addWidget(mark, 0, Qt::AlignVCenter);
    QLabel* engine = makeWrappingLabel(engineText, makeInterfaceFont(12.5),
                                       Theme::textSecondary(), row);
    engine->setObjectName("engine");
    line->addWidget(engine, 1, Qt::AlignVCenter);
    card->add(row);
    QLabel* credits =
        makeWrappingLabel(creditsText, Theme::caption(), Theme::textTertiary(), card);
    credits->setObjectName("credits");
    // Lets the user select the path of the notices file and copy it.
    credits->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card->add(credits);
    layout->addWidget(card);
}

// The application version has to be set before the pane is built; with "1.2" set the title reads
// "Pelmora 1.2".
QString AboutSettings::titleText() { return "Pelmora " + QCoreApplication::applicationVersion(); }

}  // namespace pelmora
