/*
 * Turns a subject, a web page or the user's own lines into a carousel script, keeps it editable,
 * renders pictures of it and makes a project from it. A setter stores its value and emits
 * changed(); those that alter the drawing also call refreshPreviews(), which hands a snapshot to a
 * worker. Edits copy the script and pass it to setScript(), so length, signal and previews stay in
 * step. Writing, rendering and importing are coroutines holding a shared_ptr to the model, so a
 * shared_ptr must own it. The tokens work_ and previewCancel_ mark the run that may still change
 * the state. No preview starts before appear() or after disappear().
 */
#include "ui/home/CarouselSheetModel.h"

#include <algorithm>
#include <cmath>

#include <QUrl>

#include "appmodel/AppModel.h"
#include "cloud/ClaudeClient.h"
#include "editor/Toast.h"
#include "model/UnicodeText.h"
#include "platform/net/HttpClient.h"
#include "render/RenderScope.h"
#include "state/BrandStore.h"
#include "state/MediaLibrary.h"
#include "templates/Carousel.h"

namespace pelmora {
namespace {

// An exception_ptr gives access to its exception only by rethrowing it. The pointer must not be
// empty, as rethrowing an empty one is undefined; runWriter calls this only once a failure was
// caught.
std::string sheetFailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

// The first `count` characters of UTF-8 text.
std::string sheetLeadingScalars(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    // Advances by whole encoded characters, so the cut never lands inside a multi-byte one. Text
    // shorter than the count comes back whole.
    for (std::size_t n = 0; n < count && at < text.size(); ++n) at += decodeUtf8At(text, at).second;
    return std::string(text.substr(0, at));
}

// Takes over the id and pixel size of each picture, not its pixels, and keeps the order in which
// the pictures were added.
std::vector<CarouselPhoto> sheetPhotosOf(const std::vector<Asset>& assets) {
    std::vector<CarouselPhoto> photos;
    photos.reserve(assets.size());
    for (const Asset& asset : assets)
        photos.push_back(CarouselPhoto{asset.id, Size{static_cast<double>(asset.pixelWidth),
                                                      static_cast<double>(asset.pixelHeight)}});
    return photos;
}

// A null token means the work can't be cancelled. The exception leaves renderPreviews and ends in
// runPreview's catch, so a half-made set of pictures is dropped.
void sheetThrowIfCancelled(const Cancellation* cancel) {
    if (cancel && cancel->isCancelled()) throw TaskCancelled();
}

// The looks renderPreviews draws a tile picture for. A look left out here would get no entry in
// lookImages.
constexpr CarouselLook sheetLooks[] = {CarouselLook::bold, CarouselLook::editorial,
                                       CarouselLook::notes, CarouselLook::photo};

}  // namespace

// --- Fixed values ---------------------------------------------------------------------------

const CarouselScript& CarouselSheetModel::sample() {
    // Built on the first call and kept until the program ends, so the random slide ids stay the
    // same from call to call and the returned reference stays valid.
    static const CarouselScript script = [] {
        const std::pair<const char*, const char*> words[] = {
            {"Your hook goes here", "One line on what the reader gets."},
            {"First point", "A sentence that makes it concrete."},
            {"Second point", "One idea a slide, in plain words."},
            {"Third point", "Short enough to read in a swipe."},
            {"Fourth point", "The last one people remember."},
            {"Your call to action", ""},
        };
        CarouselScript made;
        for (const auto& [title, text] : words)
            made.slides.push_back(CarouselScript::Slide{Uuid::random(), title, text});
        return made;
    }();
    return script;
}

// Height of a page that is 1080 wide. The return after the switch covers a value outside the enum.
double CarouselSheetModel::pageHeight(CarouselShape shape) {
    switch (shape) {
        case CarouselShape::portrait: return 1350;
        case CarouselShape::tall: return 1920;
        case CarouselShape::square: return 1080;
    }
    return 1350;
}

QSizeF CarouselSheetModel::previewSize(CarouselShape shape) {
    const double H = pageHeight(shape);
    // Fits the page into a box 340 wide and 404 high without changing its proportions. Portrait
    // would be 425 high at full width, so it is capped at 404 and comes out 323.2 wide; tall
    // becomes 227.25 × 404; square stays 340 × 340.
    const double height = std::min(340 * H / 1080, 404.0);
    return {height * 1080 / H, height};
}

std::string_view CarouselSheetModel::formatLabel(CarouselShape shape) {
    switch (shape) {
        case CarouselShape::portrait: return "Instagram 4:5";
        case CarouselShape::tall: return "TikTok 9:16";
        case CarouselShape::square: return "Square";
    }
    return {};
}

std::string_view CarouselSheetModel::lookTitle(CarouselLook look) {
    switch (look) {
        case CarouselLook::bold: return "Bold";
        case CarouselLook::editorial: return "Editorial";
        case CarouselLook::notes: return "Notes";
        case CarouselLook::photo: return "Photo";
    }
    return {};
}

std::string_view CarouselSheetModel::lookBlurb(CarouselLook look) {
    switch (look) {
        case CarouselLook::bold: return "Big type on your colour";
        case CarouselLook::editorial: return "Paper, serif, fine rules";
        case CarouselLook::notes: return "A card, like a post";
        case CarouselLook::photo: return "Your pictures behind the words";
    }
    return {};
}

std::string_view CarouselSheetModel::engineTitle(Engine engine) {
    switch (engine) {
        case Engine::mac: return "On this computer";
        case Engine::claude: return "Claude";
        case Engine::own: return "My own text";
    }
    return {};
}

// With 6 slides, index 0 is the hook, 1 to 4 are "Point 1" to "Point 4" and 5 is the call to
// action. The test for the hook comes first, so a single slide is a hook.
std::string CarouselSheetModel::roleLabel(int index, int count) {
    if (index == 0) return "Hook";
    if (index == count - 1) return "Call to action";
    return "Point " + std::to_string(index);
}

// Runs on a worker thread, so it is static and reads only the snapshot it is given, never the
// model. It makes two sets: every page in the chosen look, then the first page in each look for
// the tiles.
CarouselSheetModel::Previews CarouselSheetModel::renderPreviews(const Look& look,
                                                                const Cancellation* cancel) {
    Previews previews;
    const std::vector<Design> pages =
        Carousel::makeProject(look.script.slides, look.look, look.shape, look.brand, look.photos);
    const RenderScope scope = RenderScope::init(pages, {});
    for (const Design& page : pages) {
        sheetThrowIfCancelled(cancel);
        // The scale below divides by the page height, so a page without one is skipped.
        if (page.size.height <= 0) continue;
        if (std::optional<QImage> image = RenderScope::renderDesignAtScale(
                page, scope, previewPixelHeight / page.size.height))
            previews.images.push_back(std::move(*image));
    }
    // The token is checked again for each look, so a superseded render stops here too instead of
    // finishing all the tiles.
    for (CarouselLook each : sheetLooks) {
        sheetThrowIfCancelled(cancel);
        const std::vector<Design> lookPages =
            Carousel::makeProject(look.script.slides, each, look.shape, look.brand, look.photos);
        if (lookPages.empty() || lookPages.front().size.height <= 0) continue;
        // A tile shows the first page alone, so the scope is built from that page and not from the
        // whole carousel.
        const std::vector<Design> first{lookPages.front()};
        const RenderScope lookScope = RenderScope::init(first, {});
        if (std::optional<QImage> image = RenderScope::renderDesignAtScale(
                first.front(), lookScope, lookPixelHeight / first.front().size.height))
            previews.lookImages[each] = std::move(*image);
        else
            previews.lookImages.erase(each);
    }
    return previews;
}

// --- State ----------------------------------------------------------------------------------

CarouselSheetModel::CarouselSheetModel(AppModel& app, CarouselRequest request)
    : app_(&app),
      scheduler_(app.getScheduler()),
      request_(std::move(request)),
      claude_(std::make_unique<ClaudeClient>(app.getSettings(), app.getAccount(),
                                             HttpClient::shared())) {
    UserDefaults& defaults = app.getSettings().defaults();
    // The choices are kept as raw text and parsed on each read. Subject, script and handle are not
    // set here; appear() loads them.
    engineRaw_ = defaults.text(engineKey).value_or("mac");
    lookRaw_ = defaults.text(lookKey).value_or("bold");
    shapeRaw_ = defaults.text(shapeKey).value_or("portrait");
    voiceRaw_ = defaults.text(voiceKey).value_or("casual");
}

CarouselSheetModel::~CarouselSheetModel() {
    if (work_) work_->cancel();
    if (previewCancel_) previewCancel_->cancel();
}

// Saved text that matches no engine falls back to the same default as a missing setting. look(),
// shape() and voice() follow the same rule.
CarouselSheetModel::Engine CarouselSheetModel::engine() const {
    return CarouselWriter::engineFromRaw(engineRaw_).value_or(Engine::mac);
}

CarouselLook CarouselSheetModel::look() const {
    return parseRawValue<CarouselLook>(lookRaw_).value_or(CarouselLook::bold);
}

CarouselShape CarouselSheetModel::shape() const {
    return parseRawValue<CarouselShape>(shapeRaw_).value_or(CarouselShape::portrait);
}

CarouselSheetModel::Voice CarouselSheetModel::voice() const {
    return CarouselWriter::voiceFromRaw(voiceRaw_).value_or(Voice::casual);
}

CarouselSheetModel::Look CarouselSheetModel::makeLook() const {
    Look made;
    made.script = shownScript();
    made.look = look();
    made.shape = shape();
    made.brand = app_ ? app_->makeCarouselBrand() : CarouselBrand{};
    // The handle as typed replaces the one in the brand, so the preview shows it before make()
    // stores it.
    made.brand.handle = std::string(trimBlanks(handle_));
    made.photos = sheetPhotosOf(photos_);
    return made;
}

// Says why the chosen engine can't write now, or nothing if it can. The user's own text needs no
// engine, so it never has a problem.
std::optional<std::string> CarouselSheetModel::writerProblem() const {
    switch (engine()) {
        case Engine::mac: {
            const CarouselWriter::OnDeviceCheck check = CarouselWriter::checkOnDeviceModel();
            if (!check.available) {
                // While the model is still being fetched, the reason gets the progress as a
                // rounded percentage: 0.426 adds " 43 % downloaded."
                if (const std::optional<double> fetched = CarouselWriter::onDeviceFetchProgress())
                    return check.reason + " " + std::to_string(std::lround(*fetched * 100)) +
                           " % downloaded.";
                return check.reason;
            }
            return std::nullopt;
        }
        case Engine::claude:
            if (!claude_->configuration())
                return "To write with Claude, " + claude_->accessHint() + ".";
            return std::nullopt;
        case Engine::own:
            return std::nullopt;
    }
    return std::nullopt;
}

std::string CarouselSheetModel::writerNote() const {
    // A problem takes the place of the usual note, since the note describes an engine that can be
    // used.
    if (std::optional<std::string> problem = writerProblem()) return *problem;
    switch (engine()) {
        case Engine::mac:
            return "Free and private, in about ten seconds. A first draft: read it over before "
                   "you make it.";
        case Engine::claude: return "Sharper, and closer to a long page. Uses credits.";
        case Engine::own: return "Nothing is rewritten: your lines, laid out.";
    }
    return {};
}

std::string CarouselSheetModel::summary() const {
    if (!script_) return {};
    const CarouselShape s = shape();
    // Six portrait slides read "6 slides · Instagram 4:5 · 1080 × 1350".
    return std::to_string(script_->slides.size()) + " slides · " + std::string(formatLabel(s)) +
           " · 1080 × " + std::to_string(static_cast<int>(pageHeight(s)));
}

bool CarouselSheetModel::brandHasColours() const {
    return app_ && !app_->getBrand().getKit().colors.empty();
}

// --- Changes from the form ------------------------------------------------------------------

void CarouselSheetModel::remember(std::string_view key, const std::string& raw) {
    if (app_) app_->getSettings().defaults().setText(key, raw);
}

void CarouselSheetModel::setSubject(std::string subject) {
    if (subject == subject_) return;
    subject_ = std::move(subject);
    // A number found in the subject moves the stepper only until the user has set it; stepCount()
    // marks that choice. The user's own text is left out because its slides come from the lines
    // themselves.
    if (!countChosen_ && engine() != Engine::own)
        if (const std::optional<int> detected = CarouselWriter::detectSlideCount(subject_))
            count_ = *detected;
    emit changed();
}

void CarouselSheetModel::setEngineRaw(std::string raw) {
    if (raw == engineRaw_) return;
    engineRaw_ = std::move(raw);
    remember(engineKey, engineRaw_);
    emit changed();
}

void CarouselSheetModel::setLookRaw(std::string raw) {
    if (raw == lookRaw_) return;
    lookRaw_ = std::move(raw);
    remember(lookKey, lookRaw_);
    emit changed();
    refreshPreviews();
}

void CarouselSheetModel::setShapeRaw(std::string raw) {
    if (raw == shapeRaw_) return;
    shapeRaw_ = std::move(raw);
    remember(shapeKey, shapeRaw_);
    emit changed();
    refreshPreviews();
}

void CarouselSheetModel::setVoiceRaw(std::string raw) {
    if (raw == voiceRaw_) return;
    voiceRaw_ = std::move(raw);
    remember(voiceKey, voiceRaw_);
    emit changed();
}

// Any call counts as the user's choice, even one that leaves the number as it was. From then on
// neither the subject nor a page title changes the count.
void CarouselSheetModel::stepCount(int count) {
    count_ = std::clamp(count, countLower, countUpper);
    countChosen_ = true;
    emit changed();
}

void CarouselSheetModel::setHandle(std::string handle) {
    if (handle == handle_) return;
    handle_ = std::move(handle);
    emit changed();
    // Called for each change of the text, which stays cheap because refreshPreviews() waits for a
    // pause once there are pictures to show.
    refreshPreviews();
}

void CarouselSheetModel::clearPhotos() {
    if (photos_.empty()) return;
    photos_.clear();
    emit changed();
    refreshPreviews();
}

// The index is taken as it comes, without a range check, so code that reads the selected slide
// must check it first, as slideField() does.
void CarouselSheetModel::select(int index) {
    if (index == selected_) return;
    selected_ = index;
    emit selectedChanged();
    emit changed();
}

void CarouselSheetModel::setScript(std::optional<CarouselScript> script) {
    // The old length is taken before the script is replaced. An edit that keeps the length leaves
    // the stepper where the user put it; going from 6 to 7 slides, or from no script to one, moves
    // it.
    const std::optional<std::size_t> before =
        script_ ? std::optional(script_->slides.size()) : std::nullopt;
    script_ = std::move(script);
    const std::optional<std::size_t> after =
        script_ ? std::optional(script_->slides.size()) : std::nullopt;
    // The stepper follows the script's length, without counting as the user's choice.
    if (script_ && before != after)
        count_ = std::clamp(static_cast<int>(script_->slides.size()), countLower, countUpper);
    emit changed();
    refreshPreviews();
}

// --- The slide editor -----------------------------------------------------------------------

std::string CarouselSheetModel::slideField(SlideField field) const {
    if (!script_ || selected_ < 0 || selected_ >= static_cast<int>(script_->slides.size()))
        return {};
    const CarouselScript::Slide& slide = script_->slides[static_cast<std::size_t>(selected_)];
    return field == SlideField::title ? slide.title : slide.text;
}

void CarouselSheetModel::setSlideField(SlideField field, std::string value) {
    if (!script_ || selected_ < 0 || selected_ >= static_cast<int>(script_->slides.size()))
        return;
    // The edit is made on a copy, so that script_ is replaced only inside setScript(), which needs
    // the old one for its comparison.
    CarouselScript edited = *script_;
    CarouselScript::Slide& slide = edited.slides[static_cast<std::size_t>(selected_)];
    std::string& target = field == SlideField::title ? slide.title : slide.text;
    // Setting a field to the text it already holds must not emit changed() or ask for a render.
    if (target == value) return;
    target = std::move(value);
    setScript(std::move(edited));
}

std::string CarouselSheetModel::caption() const { return script_ ? script_->caption : std::string(); }

void CarouselSheetModel::setCaption(std::string caption) {
    if (!script_ || script_->caption == caption) return;
    CarouselScript edited = *script_;
    edited.caption = std::move(caption);
    setScript(std::move(edited));
}

std::string CarouselSheetModel::hashtagText() const {
    std::string text;
    if (!script_) return text;
    for (const std::string& tag : script_->hashtags) {
        if (!text.empty()) text += ' ';
        text += '#' + tag;
    }
    return text;
}

// Splits at spaces and commas and ignores empty pieces, so "one, two,,three" gives three pieces.
// Line breaks and tabs are not separators here.
void CarouselSheetModel::setHashtagText(std::string_view text) {
    if (!script_) return;
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        if (c == ' ' || c == ',') {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            // A moved-from string has no guaranteed content, so it is cleared before the next
            // piece is collected.
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    std::vector<std::string> cleaned = CarouselWriter::cleanHashtags(pieces);
    // The cleaned lists are compared, not the typed text: a trailing space or comma adds no piece,
    // and so causes no signal and no render.
    if (cleaned == script_->hashtags) return;
    CarouselScript edited = *script_;
    edited.hashtags = std::move(cleaned);
    setScript(std::move(edited));
}

bool CarouselSheetModel::canAddSlide() const {
    return script_ && static_cast<int>(script_->slides.size()) < mostSlidesAdded;
}

bool CarouselSheetModel::canRemoveSlide() const {
    return script_ && static_cast<int>(script_->slides.size()) > fewestSlidesLeft;
}

// With 6 slides and the third selected (index 2), the new one goes in at 3. With the last selected
// (index 5) it goes in at 5 and pushes the call to action to 6. A lone slide gets the new one
// after it, and an empty script gets it at 0.
void CarouselSheetModel::addSlide() {
    if (!script_) return;
    const int n = static_cast<int>(script_->slides.size());
    // Right after the selected slide, never after the call to action.
    const int at = std::clamp(std::min(selected_ + 1, std::max(n, 2) - 1), 0, n);
    CarouselScript edited = *script_;
    edited.slides.insert(edited.slides.begin() + at,
                         CarouselScript::Slide{Uuid::random(), "New point", ""});
    // Set before setScript(), whose changed() would otherwise show the new script with the old
    // selection.
    selected_ = at;
    setScript(std::move(edited));
    emit selectedChanged();
}

void CarouselSheetModel::removeSlide() {
    if (!canRemoveSlide()) return;
    const int n = static_cast<int>(script_->slides.size());
    if (selected_ < 0 || selected_ >= n) return;
    CarouselScript edited = *script_;
    edited.slides.erase(edited.slides.begin() + selected_);
    // n is the length before the removal, so n - 2 is the last index left. Removing index 5 of 6
    // selects 4; removing index 2 keeps 2, which is now the slide that followed.
    selected_ = std::min(selected_, n - 2);
    setScript(std::move(edited));
    emit selectedChanged();
}

// --- Work -----------------------------------------------------------------------------------

void CarouselSheetModel::write() {
    error_.reset();
    const std::string text(trimWhitespaceAndNewlines(subject_));
    // Blank input starts nothing, but the old error has just been cleared, so the form still has
    // to be told.
    if (text.empty()) {
        emit changed();
        return;
    }
    if (engine() == Engine::own) {
        CarouselScript parsed;
        parsed.slides = CarouselWriter::slidesFromText(text);
        // make() refuses fewer than two slides, so text that gives fewer is reported here and the
        // present script stays.
        if (parsed.slides.size() < 2) {
            error_ = std::string(tooFewOwnSlides);
            emit changed();
            return;
        }
        selected_ = 0;
        setScript(std::move(parsed));
        emit selectedChanged();
        return;
    }
    // One writing run at a time: the earlier one is cancelled and loses its place in work_.
    if (work_) work_->cancel();
    // The token must be in work_ before the task starts, because runWriter compares its own token
    // with work_ to learn whether it may touch the state.
    work_ = std::make_shared<Cancellation>();
    startTask(runWriter(shared_from_this(), text, work_), std::function<void(TaskResult<void>)>{},
              work_);
    emit changed();
}

void CarouselSheetModel::cancelWriting() {
    if (!work_) return;
    // Moving the token out empties work_ first, so the run no longer counts as current when it is
    // cancelled. It then leaves status_ alone, which is why the status is cleared here.
    std::shared_ptr<Cancellation> running = std::move(work_);
    running->cancel();
    status_.reset();
    emit changed();
}

// The parameters are taken by value, so the coroutine keeps the model and its token alive across
// each wait. After a wait the state may belong to another run, hence the checks before each write
// to it.
Task<void> CarouselSheetModel::runWriter(std::shared_ptr<CarouselSheetModel> self,
                                         std::string subject,
                                         std::shared_ptr<Cancellation> cancel) {
    // A task that is no longer the sheet's own (superseded or closed) leaves the state alone.
    const auto current = [&self, &cancel] { return self->work_ == cancel && !cancel->isCancelled(); };
    // Empties work_ only if it still holds this run's token; otherwise a late run would clear the
    // one that replaced it.
    const auto finish = [&self, &cancel] {
        if (self->work_ == cancel) self->work_.reset();
    };
    CarouselWriter::Brief brief;
    brief.subject = subject;
    brief.source = "";
    // Count, voice and engine are read once at the start, so changes made in the form while this
    // runs do not affect it.
    brief.slides = self->count_;
    brief.language = "en";
    brief.voice = self->voice();
    const Engine engine = self->engine();

    // A subject that is a page address is fetched first. The page's title then becomes the subject
    // and its text the source.
    if (const std::optional<std::string> url = CarouselWriter::parsePageURL(subject)) {
        self->status_ = std::string(readingPage);
        emit self->changed();
        std::optional<CarouselWriter::Page> page;
        std::exception_ptr failure;
        try {
            page = co_await CarouselWriter::fetchPage(*url);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // A run that was stopped or replaced reports no error, so its failure can't cover the
            // state of a newer one.
            if (current()) self->error_ = sheetFailureText(failure);
            if (self->work_ == cancel) self->status_.reset();
            finish();
            emit self->changed();
            co_return;
        }
        // Without a title the host name stands in as subject; if that is empty too, the address
        // itself stays.
        if (!page->title.empty()) {
            brief.subject = page->title;
        } else {
            const QString host = QUrl(QString::fromStdString(*url)).host(QUrl::FullyEncoded);
            if (!host.isEmpty()) brief.subject = host.toStdString();
        }
        brief.source = CarouselWriter::joinPageText(*page);
        // A number in the page title sets the length of this script unless the user chose one. The
        // stepper follows later, when setScript() sees the finished script.
        if (!self->countChosen_)
            if (const std::optional<int> n = CarouselWriter::detectSlideCount(page->title))
                brief.slides = *n;
    }
    // Replaces the "en" set above. The subject and the first 400 characters of the page are enough
    // text to judge by; without a page the subject alone decides.
    brief.language = CarouselWriter::detectLanguage(brief.subject + " " +
                                                    sheetLeadingScalars(brief.source, 400));
    // Another run may have taken over during the fetch, and its status must not be overwritten.
    if (self->work_ == cancel) {
        self->status_ = std::string(engine == Engine::mac ? writingOnDevice : claudeWriting);
        emit self->changed();
    }
    std::optional<CarouselScript> written;
    std::exception_ptr failure;
    try {
        if (engine == Engine::mac) {
            // The tokens written so far, while the model writes.
            written = co_await CarouselWriter::writeOnDevice(brief, [self, cancel](int tokens) {
                if (self->work_ != cancel || cancel->isCancelled()) return;
                self->status_ = std::string(writingOnDevice) + " " + std::to_string(tokens) +
                                " tokens";
                emit self->changed();
            });
        }
        else
            written = co_await CarouselWriter::writeWithClaude(brief, *self->claude_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (current()) self->error_ = sheetFailureText(failure);
        if (self->work_ == cancel) self->status_.reset();
        finish();
        emit self->changed();
        co_return;
    }
    // A script that arrives after the sheet let go of its task is dropped.
    if (!current()) co_return;
    // Status, token and selection are settled before setScript(), so its changed() shows a
    // finished run with the first slide selected.
    self->status_.reset();
    finish();
    self->selected_ = 0;
    self->setScript(std::move(*written));
    emit self->selectedChanged();
}

void CarouselSheetModel::make() {
    if (!app_ || !script_ || script_->slides.size() < 2) return;
    const std::string trimmed(trimBlanks(handle_));
    BrandStore& brand = app_->getBrand();
    // The typed handle reaches the brand kit only here, not while typing. A missing handle counts
    // as empty, so an untouched blank field writes nothing.
    if (trimmed != brand.getKit().handle.value_or("")) brand.setHandle(trimmed);
    const std::optional<Project> project = app_->createCarouselProject(
        *script_, shape(), look(), sheetPhotosOf(photos_), std::nullopt);
    // If no project comes back, the sheet stays open with its script, and the user can try again.
    if (!project) {
        error_ = std::string(layoutFailed);
        emit changed();
        return;
    }
    app_->showToast(std::to_string(script_->slides.size()) + " slides. Change anything, then export.",
                    Toast::Style::success);
    emit finished();
    close();
}

void CarouselSheetModel::importPictures(std::vector<std::filesystem::path> files) {
    if (files.empty()) return;
    startTask(runImport(shared_from_this(), std::move(files)));
}

// The model is kept alive by self, but the sheet may close during the import, so gone_ is checked
// before the state is touched.
Task<void> CarouselSheetModel::runImport(std::shared_ptr<CarouselSheetModel> self,
                                         std::vector<std::filesystem::path> files) {
    if (!self->app_) co_return;
    std::vector<Asset> added;
    try {
        // QPointer turns null if the library is destroyed, so the import does not hold a dangling
        // pointer to it.
        added = co_await MediaLibrary::importFilesOffMain(
            QPointer<MediaLibrary>(&self->app_->getLibrary()), std::move(files),
            AssetOrigin::imported());
    } catch (...) {
        // A failed import is treated like one that found nothing and ends in the same message
        // below.
        added.clear();
    }
    // A sheet closed meanwhile is not touched.
    if (self->gone_) co_return;
    std::vector<Asset> pictures;
    for (Asset& asset : added)
        if (asset.kind == AssetKind::image) pictures.push_back(std::move(asset));
    // Files of other kinds are left out without a word as long as at least one picture came in;
    // the error is only for none at all.
    if (pictures.empty()) {
        self->error_ = std::string(noPictures);
        emit self->changed();
        co_return;
    }
    for (Asset& picture : pictures) self->photos_.push_back(std::move(picture));
    emit self->changed();
    self->refreshPreviews();
}

// Loads the request and the brand's handle once; later calls return at once, so they can't
// overwrite what the user has typed.
void CarouselSheetModel::appear() {
    if (appeared_) return;
    appeared_ = true;
    subject_ = request_.subject;
    if (request_.script) {
        // Set directly rather than through setScript(), so nothing is signalled until the handle
        // and engine are loaded too. The calls at the end cover signal and previews.
        script_ = request_.script;
        count_ = std::clamp(static_cast<int>(script_->slides.size()), countLower, countUpper);
    }
    if (app_) handle_ = app_->getBrand().getKit().handle.value_or("");
    // Moves to Claude only if the computer's own model can't be used and Claude is set up. This
    // goes through the setter, so the switch is also saved as the new default.
    if (!CarouselWriter::checkOnDeviceModel().available && engine() == Engine::mac &&
        claude_->configuration())
        setEngineRaw(std::string(CarouselWriter::rawValue(Engine::claude)));
    if (!fetchWatch_) {
        fetchWatch_ = new QTimer(this);
        fetchWatch_->setInterval(500);
        // Each tick makes the form read the note again with the latest progress. The tick that
        // finds no fetch stops the timer but still emits, so the last percentage does not stay on
        // screen.
        connect(fetchWatch_, &QTimer::timeout, this, [this] {
            if (!CarouselWriter::onDeviceFetchProgress()) fetchWatch_->stop();
            emit changed();
        });
    }
    if (CarouselWriter::onDeviceFetchProgress()) fetchWatch_->start();
    emit changed();
    refreshPreviews();
}

// Lets go of the running work without closing the request. gone_ is never set back, so a model
// that has disappeared can't be used again.
void CarouselSheetModel::disappear() {
    gone_ = true;
    if (work_) {
        std::shared_ptr<Cancellation> running = std::move(work_);
        running->cancel();
        if (status_) {
            status_.reset();
            emit changed();
        }
    }
    previewWait_.reset();
    if (previewCancel_) previewCancel_->cancel();
    // With the token gone, startPreview() returns early and a render still on its way no longer
    // matches.
    previewCancel_.reset();
}

void CarouselSheetModel::close() {
    disappear();
    // The ids are compared so that a request opened in the meantime is not cleared by the old
    // sheet.
    if (app_ && app_->getCarouselRequest() && app_->getCarouselRequest()->id == request_.id)
        app_->setCarouselRequest(std::nullopt);
}

// --- Previews -------------------------------------------------------------------------------

void CarouselSheetModel::refreshPreviews() {
    if (!appeared_ || gone_) return;
    Look current = makeLook();
    // A change that leaves the drawing the same, such as blanks around the handle, ends here
    // without disturbing a render that is waiting or running.
    if (previewLook_ && *previewLook_ == current) return;
    previewLook_ = std::move(current);
    // The one before stops: its wait, or its render between two pages.
    previewWait_.reset();
    if (previewCancel_) previewCancel_->cancel();
    previewCancel_ = std::make_shared<Cancellation>();
    // The first render starts at once because there is nothing to show yet. Later ones wait for
    // previewPause, and each new change starts the wait anew, so quick typing leads to one render
    // after the last key.
    if (images_.empty()) {
        startPreview();
        return;
    }
    // The waiting call holds only a weak pointer, so it does not keep a closed sheet's model
    // alive.
    std::weak_ptr<CarouselSheetModel> weak = weak_from_this();
    previewWait_ = scheduler_.after(previewPause, [weak] {
        if (std::shared_ptr<CarouselSheetModel> self = weak.lock()) self->startPreview();
    });
}

void CarouselSheetModel::startPreview() {
    if (!previewLook_ || !previewCancel_) return;
    startTask(runPreview(shared_from_this(), *previewLook_, previewCancel_));
}

Task<void> CarouselSheetModel::runPreview(std::shared_ptr<CarouselSheetModel> self, Look look,
                                          std::shared_ptr<Cancellation> cancel) {
    // The worker shares the Look: a lambda moving from a coroutine parameter inside the
    // co_await expression is destroyed twice by this compiler.
    const std::shared_ptr<const Look> shared = std::make_shared<const Look>(look);
    auto work = [shared, cancel] { return renderPreviews(*shared, cancel.get()); };
    std::optional<Previews> previews;
    // A cancelled or failed render ends quietly, and the pictures already shown stay.
    try {
        previews = co_await onWorker(std::move(work));
    } catch (...) {
        co_return;
    }
    // Only the newest render reaches the state.
    if (cancel->isCancelled() || self->previewCancel_ != cancel || self->gone_) co_return;
    self->applyPreviews(std::move(*previews));
}

void CarouselSheetModel::applyPreviews(Previews previews) {
    images_ = std::move(previews.images);
    lookImages_ = std::move(previews.lookImages);
    emit previewsChanged();
    // The selection must point at a rendered page. With 5 pictures a selection of 6 becomes 4;
    // with none it becomes 0, not -1.
    if (selected_ >= static_cast<int>(images_.size())) {
        selected_ = std::max(static_cast<int>(images_.size()) - 1, 0);
        emit selectedChanged();
        emit changed();
    }
}

}  // namespace pelmora
