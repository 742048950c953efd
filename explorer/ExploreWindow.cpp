/*
 * Lets the user vary the quantities and the temperature of one record while the computed results
 * and the swept figure follow. ReadExplored takes the record from the module state; the track bars
 * and edit fields then change values_ or temperature_, and StartSweep builds benches from these
 * for the sweeper. An ended sweep returns to the window's thread through a queued call to
 * SweepEnded, which drops outdated ones and draws the others. The working values in the module
 * state are shared with the rest of the plug-in and are accessed under LibraryLock. Saving runs
 * the selector's own steps unseen, then reads the record back.
 */
#include "explorer/ExploreWindow.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <QCloseEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "editor/TypedValue.h"
#include "editor/UtilTrU3.h"
#include "editor/ValueHints.h"
#include "figure/FigureFile.h"
#include "figure/FigureScene.h"
#include "figure/FigureSetup.h"
#include "plugin/Creation.h"
#include "plugin/DatabaseLibrary.h"
#include "plugin/ExportGuard.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "testbench/HostSettings.h"
#include "widgets/DiscardQuestion.h"
#include "widgets/WindowText.h"

namespace qimtra {

namespace {

constexpr double ZeroCelsius = 273.15;
constexpr int TrackMax = 2 * CentrePosition;  // a track bar doubles its value at the right end
constexpr unsigned ExploreSlices = 4;         // benches that sweep the curves of one position at once

// Five significant digits are shown, so 123.456 reads as 123.46; the value itself is not rounded.
QString TemperatureText(double celsius)
{
    return QString::number(celsius, 'g', 5) + QStringLiteral(" \u00B0C");
}

// In the order of the value and validity arrays in ShowResults, which gives the unit A to the
// third entry. The names also serve as the labels' object names.
const char16_t* const ResultNames[] = {u"BetaF", u"BetaR", u"IS0"};

}  // namespace

ExploreWindow::ExploreWindow(TabDll* PD, PTPa* Parms, QWidget* parent) : QDialog(parent), PD_(PD), Parms_(Parms)
{
    setObjectName(QStringLiteral("Explore"));
    setSizeGripEnabled(true);
    // The controls come first, because ReadExplored writes the values it reads into them.
    BuildControls();
    opened_ = GuardExport(u"Explore", false, [&] { return ReadExplored(); });
    // When the record could not be read, the status line, the view and Close stay usable, so that
    // the user can read the reason and leave.
    for (QWidget* control : findChildren<QWidget*>())
        if (control != status_ && control != view_ && control->objectName() != QStringLiteral("Close"))
            control->setEnabled(opened_);
    if (!opened_) {
        SetStatus(QStringLiteral("Record %1 cannot be explored: its test circuit could not be built (the reason "
                                 "went to the message window)")
                      .arg(State().NumTr),
                  true);
        return;
    }
    // The worker hands each ended sweep to this window's thread.
    sweeper_ = std::make_unique<ExploreSweeper>(PD_, Parms_, [this](std::shared_ptr<ExploreSweep> sweep) {
        // The callback runs in the worker's thread, where no widget may be touched. The queued
        // call runs SweepEnded in the window's thread, and Qt drops it if the window has gone by
        // then. The captured pointer keeps the sweep alive in between.
        QMetaObject::invokeMethod(this, [this, sweep] { SweepEnded(sweep); }, Qt::QueuedConnection);
    });
    // Draws the first figure by the same path as a change made by the user. That path also sets
    // changed_, which is cleared afterwards because nothing has been edited yet.
    ValuesChanged();
    changed_ = false;
}

ExploreWindow::~ExploreWindow()
{
    sweeper_.reset();  // stops the sweeps and waits for them, before the figure goes
}

void ExploreWindow::BuildControls()
{
    auto* quantities = new QGridLayout;
    auto row = [&](int r, const QString& name, const QString& tip, QSlider* track, QLineEdit* edit) {
        auto* label = new QLabel(name, this);
        label->setToolTip(tip);
        track->setOrientation(Qt::Horizontal);
        track->setToolTip(tip);
        track->setMinimumWidth(140);
        edit->setToolTip(tip);
        edit->setMinimumWidth(120);
        quantities->addWidget(label, r, 0);
        quantities->addWidget(track, r, 1);
        quantities->addWidget(edit, r, 2);
    };
    // RowOrder gives only the order on the screen. tracks_ and edits_ are indexed by the quantity
    // k, like values_ and reference_, and not by the row r.
    for (size_t r = 0; r < RowOrder.size(); ++r) {
        const int k = RowOrder[r];
        const QString name = Q(ParEdName(k));
        auto* track = new QSlider(this);
        track->setObjectName(QStringLiteral("Track_") + name);
        track->setRange(0, TrackMax);
        // Set before the signal is connected, so that building the window does not count as a
        // move.
        track->setValue(CentrePosition);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Value_") + name);
        row(static_cast<int>(r), name, Q(ParEdTooltip(k)), track, edit);
        tracks_[static_cast<size_t>(k)] = track;
        edits_[static_cast<size_t>(k)] = edit;
        connect(track, &QSlider::valueChanged, this, [this, k](int position) { MoveQuantity(k, position); });
        connect(edit, &QLineEdit::editingFinished, this, [this, k, edit] {
            // editingFinished also comes when the field merely loses the focus. Without this test,
            // tabbing through would read the displayed text back as a typed value and move the
            // centre of the track bar.
            if (edit->isModified())
                TypeQuantity(k, edit->text());
        });
    }
    temperatureTrack_ = new QSlider(this);
    temperatureTrack_->setObjectName(QStringLiteral("Track_Temperature"));
    temperatureTrack_->setRange(ExploreTemperatureLow, ExploreTemperatureHigh);
    temperatureEdit_ = new QLineEdit(this);
    temperatureEdit_->setObjectName(QStringLiteral("Value_Temperature"));
    row(static_cast<int>(RowOrder.size()), Q(ChargeTexte(11)).trimmed(),
        QStringLiteral("The temperature of the transistor in \u00B0C (the track bar: %1 to %2 \u00B0C; typed: above "
                       "-273.15 and up to 1000 \u00B0C)")
            .arg(ExploreTemperatureLow)
            .arg(ExploreTemperatureHigh),
        temperatureTrack_, temperatureEdit_);
    // Connected after setRange, which may itself move the bar's value into the range.
    connect(temperatureTrack_, &QSlider::valueChanged, this, [this](int celsius) { MoveTemperature(celsius); });
    connect(temperatureEdit_, &QLineEdit::editingFinished, this, [this] {
        if (temperatureEdit_->isModified())
            TypeTemperature(temperatureEdit_->text());
    });

    view_ = new QGraphicsView(this);
    view_->setObjectName(QStringLiteral("Figure"));
    view_->setMinimumSize(480, 360);
    // The figure is always fitted to the view, so there is nothing to scroll, and a bar would take
    // away part of the area the figure is sized by.
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setFrameShape(QFrame::NoFrame);

    auto* side = new QVBoxLayout;
    for (size_t k = 0; k < resultLabels_.size(); ++k) {
        auto* title = new QLabel(Q(ResultNames[k]), this);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        resultLabels_[k] = new QLabel(this);
        resultLabels_[k]->setObjectName(Q(ResultNames[k]));
        resultLabels_[k]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        side->addWidget(title);
        side->addWidget(resultLabels_[k]);
    }
    side->addStretch(1);
    saveNew_ = new QPushButton(QStringLiteral("Save as new record"), this);
    saveNew_->setObjectName(QStringLiteral("SaveNew"));
    replace_ = new QPushButton(QStringLiteral("Replace"), this);
    replace_->setObjectName(QStringLiteral("Replace"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Close"));
    // Push buttons in a QDialog are auto-default, so Enter in an edit field would click one of
    // them. Here Enter must only finish the typing.
    close->setAutoDefault(false);
    saveNew_->setAutoDefault(false);
    replace_->setAutoDefault(false);
    side->addWidget(saveNew_);
    side->addWidget(replace_);
    side->addWidget(close);
    connect(saveNew_, &QPushButton::clicked, this, [this] { SaveAsNewClick(); });
    connect(replace_, &QPushButton::clicked, this, [this] { ReplaceClick(); });
    // Close takes the same way out as Escape, so the question about unsaved values is asked on
    // both.
    connect(close, &QPushButton::clicked, this, [this] { reject(); });

    auto* left = new QVBoxLayout;
    left->addLayout(quantities);
    left->addStretch(1);
    auto* columns = new QHBoxLayout;
    // Only the view has a stretch factor: extra width goes to the figure, not to the controls.
    columns->addLayout(left, 0);
    columns->addWidget(view_, 1);
    columns->addLayout(side, 0);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setWordWrap(true);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(columns, 1);
    whole->addWidget(status_);
    resize(1280, 720);
}

// Used when the window opens and again after a save. The fields are replaced as they are read, so
// after a false return some already hold the new record. stored_ must have a value before a bench
// is built, as it is dereferenced there.
bool ExploreWindow::ReadExplored()
{
    ModuleState& state = State();
    platform::LockGuard lock(LibraryLock());
    record_ = state.NumTr;
    type_ = state.TypeTr;
    name_ = state.NomTr;
    // The reference is the value at the centre of a track bar, and values_ is the current one.
    // They start equal, which matches bars standing at the centre.
    reference_ = state.ParEd;
    values_ = state.ParEd;
    stored_ = ReadStoredFields(record_, state.databaseFile);
    if (!stored_)
        return false;
    // What a new record takes besides the values: the explored record's other
    // fields and its description.
    source_ = SourceEd{name_, u"", type_, std::vector<double>(stored_->begin(), stored_->end())};
    {
        DatabaseSession session(state.databaseFile);
        // A database that cannot be loaded here leaves the description empty but does not stop the
        // exploring. The session is closed only if it was loaded.
        if (session.Load(Erreur::ValiderLoadDB)) {
            source_.text = session.ReadText(record_, 2, Erreur::ValiderReadPChar).value_or(u"");
            session.Close(Erreur::ValiderCloseDB);
        }
    }
    // The default sweep of the stored part: the axes stay while the values move.
    TestBenchState bench;
    if (!BuildTestCircuit(bench, state.ownerWindow, PD_, Parms_, record_, CurrentLanguage(), nullptr, &*stored_))
        return false;
    // Only the record number is given. The NaN entries mark settings without a value, to be taken
    // from the defaults computed for this bench.
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    settings_ = SettingsOrDefaults({record_, none, none, none, none, none, none}, ComputeDefaults(bench.DptTest).settings);
    temperature_ = settings_.Tempe;
    // The bench ends with this function, while DrawFigure needs the rated values for each later
    // figure, hence the copy.
    std::copy(bench.DptTest, bench.DptTest + ratedDpt_.size(), ratedDpt_.begin());
    setWindowTitle(QStringLiteral("Explore %1 (record %2)").arg(Q(name_)).arg(record_));
    for (int k = 0; k < WorkingValueCount; ++k)
        ShowValue(k);
    ShowTemperature();
    return true;
}

void ExploreWindow::ShowValue(int k)
{
    QLineEdit* edit = edits_[static_cast<size_t>(k)];
    edit->setText(Q(ValueText(values_[static_cast<size_t>(k)])) + QStringLiteral(" ") + Q(ParEdUnit(k)));
    edit->setModified(false);
}

void ExploreWindow::ShowTemperature()
{
    // With its signal let through, the bar would call MoveTemperature, which would replace the
    // exact temperature by the bar's whole number. A typed 26.85 puts the bar at 27 while
    // temperature_ stays 26.85.
    const QSignalBlocker quiet(temperatureTrack_);
    // A typed temperature may lie outside the bar's range; the bar then stands at its end, and the
    // edit field shows the real value.
    temperatureTrack_->setValue(static_cast<int>(std::lround(
        std::clamp(temperature_, double(ExploreTemperatureLow), double(ExploreTemperatureHigh)))));
    temperatureEdit_->setText(TemperatureText(temperature_));
    temperatureEdit_->setModified(false);
}

void ExploreWindow::MoveQuantity(int k, int position)
{
    GuardExport(u"Explore.MoveQuantity", [&] {
        if (!opened_ || k < 0 || k >= WorkingValueCount)
            return;
        QSlider* track = tracks_[static_cast<size_t>(k)];
        // When the bar itself made the call it already stands at this position. For any other
        // caller it is moved here with its signal blocked, as the signal would run this method a
        // second time.
        if (track->value() != position) {
            const QSignalBlocker quiet(track);
            track->setValue(position);
        }
        // Computed from the reference, not from the previous value, so that moves back and forth
        // do not add up. The position is read back from the bar, which has limited it to its
        // range.
        values_[static_cast<size_t>(k)] = SliderValue(reference_[static_cast<size_t>(k)], track->value());
        ShowValue(k);
        ValuesChanged();
    });
}

void ExploreWindow::MoveTemperature(int celsius)
{
    GuardExport(u"Explore.MoveTemperature", [&] {
        if (!opened_)
            return;
        if (temperatureTrack_->value() != celsius) {
            const QSignalBlocker quiet(temperatureTrack_);
            temperatureTrack_->setValue(celsius);
        }
        // Read back from the bar, so a temperature outside its range ends at the nearest limit.
        temperature_ = temperatureTrack_->value();
        ShowTemperature();
        // A temperature goes straight to the sweep, not through ValuesChanged: the results are
        // computed from values_ alone, and changed_ stays as it was, so closing does not ask about
        // it.
        StartSweep(std::chrono::steady_clock::now());
    });
}

bool ExploreWindow::TypeQuantity(int k, const QString& text)
{
    return GuardExport(u"Explore.TypeQuantity", false, [&] {
        if (!opened_ || k < 0 || k >= WorkingValueCount)
            return false;
        std::u16string why;
        const std::optional<double> value = ReadTypedValue(text.toStdU16String(), ParEdUnit(k), &why);
        // Zero is accepted. The negated comparison also refuses a NaN, which a plain test for less
        // than zero would let through.
        if (!value || !(*value >= 0.0)) {
            SetStatus(Q(ParEdName(k)) + QStringLiteral(": ") +
                          (value ? QStringLiteral("a construction quantity cannot be negative") : Q(why)),
                      true);
            // Puts the value still in force back in the field, so that a refused text does not
            // stay there as if it applied.
            ShowValue(k);
            return false;
        }
        // A typed value becomes the track bar's new centre.
        values_[static_cast<size_t>(k)] = *value;
        reference_[static_cast<size_t>(k)] = *value;
        {
            // The signal is blocked because moving the bar would lead into MoveQuantity and start
            // a second sweep. After typing 8 the centre stands for 8 and the right end for 16.
            const QSignalBlocker quiet(tracks_[static_cast<size_t>(k)]);
            tracks_[static_cast<size_t>(k)]->setValue(CentrePosition);
        }
        ShowValue(k);
        ValuesChanged();
        return true;
    });
}

bool ExploreWindow::TypeTemperature(const QString& text)
{
    return GuardExport(u"Explore.TypeTemperature", false, [&] {
        if (!opened_)
            return false;
        std::u16string why;
        const std::optional<double> value = ReadTypedValue(text.toStdU16String(), u"\u00B0C", &why);
        // Absolute zero itself is refused and 1000 is accepted; a NaN fails the comparison too.
        if (!value || !(*value > -ZeroCelsius && *value <= 1000.0)) {
            SetStatus(QStringLiteral("Temperature: ") +
                          (value ? QStringLiteral("must be above -273.15 and at most 1000 \u00B0C, not %1")
                                       .arg(*value)
                                 : Q(why)),
                      true);
            ShowTemperature();
            return false;
        }
        temperature_ = *value;
        ShowTemperature();
        StartSweep(std::chrono::steady_clock::now());
        return true;
    });
}

void ExploreWindow::ValuesChanged()
{
    // Taken first, so that the time shown with the figure includes computing the results and
    // building the benches.
    const auto asked = std::chrono::steady_clock::now();
    changed_ = true;
    // The results need no sweep and appear at once; the figure follows when its sweep ends.
    results_ = ComputeResults(values_);
    ShowResults();
    StartSweep(asked);
}

void ExploreWindow::ShowResults()
{
    const double values[] = {results_.BetaF, results_.BetaR, results_.IS0};
    // A result that is not valid is still shown, but in red.
    const bool valid[] = {results_.BetaFValid, results_.BetaRValid, results_.IS0Valid};
    for (size_t k = 0; k < resultLabels_.size(); ++k) {
        QString text = Q(ValueText(values[k]));
        if (k == 2)
            text += QStringLiteral(" A");
        resultLabels_[k]->setText(text);
        resultLabels_[k]->setStyleSheet(valid[k] ? QString() : QStringLiteral("color: red"));
    }
}

void ExploreWindow::StartSweep(std::chrono::steady_clock::time_point asked)
{
    // There is no sweeper when the record could not be opened.
    if (!sweeper_)
        return;
    ModuleState& state = State();
    // Held to the end of the function: each bench is built from the module state, including those
    // SliceSweep asks for, and all of them must see the same values.
    platform::LockGuard lock(LibraryLock());
    // A bench takes the working values and the type from the module state.
    state.ParEd = values_;
    state.TypeTr = type_;
    // The captures by reference hold because SliceSweep calls this only before StartSweep returns.
    // A null result after the first bench means fewer slices, not a failed sweep.
    auto build = [&]() -> std::unique_ptr<TestBenchState> {
        auto bench = std::make_unique<TestBenchState>();
        if (!BuildTestCircuit(*bench, state.ownerWindow, PD_, Parms_, record_, CurrentLanguage(), nullptr, &*stored_))
            return nullptr;
        return bench;
    };
    std::unique_ptr<TestBenchState> bench = build();
    // Nothing is started, so a sweep already running goes on and the figure shown stays.
    if (bench == nullptr) {
        SetStatus(QStringLiteral("The test circuit of these values could not be built (the reason went to the "
                                 "message window)"),
                  true);
        return;
    }
    // A copy, so that the explored temperature does not get into settings_, which keeps the axes
    // steady.
    BenchSettings settings = settings_;
    settings.Tempe = temperature_;
    // Must come before SliceSweep, which reads the settings from the bench to count and divide the
    // curves.
    ApplySettings(*bench, settings);
    // The curves in slices swept at once: the figure follows sooner.
    const unsigned slices = std::clamp(std::thread::hardware_concurrency(), 1u, ExploreSlices);
    sweeper_->Start(SliceSweep(std::move(bench), slices, build), asked);
}

void ExploreWindow::SweepEnded(const std::shared_ptr<ExploreSweep>& sweep)
{
    GuardExport(u"Explore.SweepEnded", [&] {
        // Joins the threads that are done. The thread of this very sweep may not have set its flag
        // yet and is then left for a later call.
        if (sweeper_)
            sweeper_->Reap();
        // A stopped sweep is only counted. This includes one that failed and was told to stop as
        // well: newer values are on their way, so its failure is not reported.
        if (sweep->Cancelled()) {
            ++cancelled_;
            return;
        }
        // If sweep 5 is already drawn when sweep 4 arrives, 4 is dropped; the figure never goes
        // back to older values.
        if (sweep->generation < shownGeneration_)
            return;  // an older sweep that ended after a newer one was drawn
        // A sweep that failed (a point that did not converge) shows the curves
        // it finished and says so; its reports go to the message window.
        const SweepRun& run = sweep->run;
        // Stopped sweeps have left above, so an incomplete one here is one that failed.
        const bool partial = !sweep->completed;
        if (partial) {
            sweep->SendReports();
            // Without any curve the earlier figure stays, and so does shownGeneration_, which goes
            // with it. Returning here also ensures that the message below finds a last curve to
            // name.
            if (run.curves.empty()) {
                SetStatus(QStringLiteral("The sweep of these values failed at its first point (the reason went to "
                                         "the message window); the figure shows the last values that swept"),
                          true);
                return;
            }
        }
        shownGeneration_ = sweep->generation;
        // The run is moved, not copied, so `run` no longer holds the curves; from here on
        // shownRun_ is the one to read.
        shownRun_ = std::move(sweep->run);
        // Frees the benches now, as the worker's entry may keep the sweep alive until a later
        // Reap.
        sweep->slices.clear();
        DrawFigure();
        // Measured after DrawFigure, which repaints at once instead of leaving it to the event
        // loop, so the time includes the painting.
        latencyMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sweep->asked).count();
        if (partial)
            SetStatus(QStringLiteral("The sweep of these values stopped at a point that did not converge, on the "
                                     "curve of Ib = %1 A: the figure shows the points before it")
                          .arg(shownRun_->curves.back().ibSet, 0, 'g', 3),
                      true);
        else
            SetStatus(QStringLiteral("Figure of the values shown, drawn %1 ms after the change").arg(latencyMs_, 0, 'f', 1),
                      false);
    });
}

void ExploreWindow::DrawFigure()
{
    // A resize can come before the first sweep has ended, when there is nothing to draw.
    if (!shownRun_)
        return;
    FigureContent content;
    content.partName = name_;
    content.pnp = type_ == 2;
    content.settings = settings_;
    content.settings.Tempe = temperature_;
    // The breakdown knee follows the explored gain.
    std::array<double, IndexIS0 + 1> rated = ratedDpt_;
    // Only this drawing's copy takes the explored gain; with an invalid one the record's rated
    // gain stays.
    if (results_.BetaFValid)
        rated[IndexBetaF] = results_.BetaF;
    content.safeArea = RatedArea(rated.data());
    content.texts = CurrentFigureTexts();
    // The run is copied into the content because the next resize draws from shownRun_ again.
    content.series.push_back({temperature_, *shownRun_, {}});
    // Drawn at the view's size, never below the smallest figure a file may have.
    const QSize area = view_->viewport()->size();
    const QSizeF size(std::max(area.width(), FigureMinWidth), std::max(area.height(), FigureMinHeight));
    auto figure = std::make_unique<FigureScene>(content, size);
    view_->setScene(&figure->Scene());
    view_->setSceneRect(QRectF(QPointF(0, 0), size));
    // A view smaller than the least figure size shows the whole figure scaled down, with its
    // proportions kept.
    view_->fitInView(view_->sceneRect(), Qt::KeepAspectRatio);
    figure_ = std::move(figure);  // the scene shown before goes after the view has let go of it
    view_->viewport()->repaint();
}

void ExploreWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The last run is drawn anew at the new size; no sweep is needed.
    GuardExport(u"Explore.resizeEvent", [&] { DrawFigure(); });
}

void ExploreWindow::SetStatus(const QString& text, bool refusal)
{
    status_->setText(text);
    status_->setStyleSheet(refusal ? QStringLiteral("color: #b00000") : QString());
}

// Stores the explored values, as a new record or over the explored one. A save that is declined or
// fails changes nothing in the window, so values_ and changed_ stay and the user can go on.
void ExploreWindow::Save(bool asNew)
{
    ModuleState& state = State();
    {
        // The selector takes what it writes from the module state, so the values, the type and the
        // other fields are put there first. The lock is released before the selector runs, since
        // it may wait for the user's answers.
        platform::LockGuard lock(LibraryLock());
        state.ParEd = values_;
        state.TypeTr = type_;
        state.ModeExport = true;
        EditorState().Source = source_;
    }
    bool saved = false;
    {
        // The selector's own steps and questions, without its list on the screen.
        TFenPTrU3 selector(state.databaseFile, this);
        // Called by hand because the selector is never shown. Its click methods expect the listing
        // to have been made.
        selector.FormShow();
        // The listing chooses record 1 by itself. The explored record is put back after it and
        // before the click, or Replace would aim at the wrong record.
        state.NumTr = record_;
        if (asNew)
            selector.AjouterNouveauClick();
        else
            selector.ValiderClick();
        // The dialog is accepted only when the step went through; a question answered with no
        // leaves it unaccepted.
        saved = selector.result() == QDialog::Accepted;
    }
    // Reset whether or not anything was saved, so that the export mode does not outlast this save.
    state.ModeExport = false;
    if (!saved)
        return;
    const int32_t before = record_;
    // The axes and the temperature stay as they were.
    const BenchSettings settings = settings_;
    const double temperature = temperature_;
    // ReadExplored sets the default sweep and its temperature again, so both were kept above and
    // are put back, even when the reading fails.
    const bool read = ReadExplored();
    settings_ = settings;
    temperature_ = temperature;
    ShowTemperature();
    if (!read) {
        SetStatus(QStringLiteral("Saved, but the saved record could not be read back"), true);
        return;
    }
    reference_ = values_;
    // The saved values are the new references, so the bars return to the centre. Their signals are
    // blocked, as each move would otherwise count as a change and start a sweep.
    for (QSlider* track : tracks_) {
        const QSignalBlocker quiet(track);
        track->setValue(CentrePosition);
    }
    changed_ = false;
    SetStatus(asNew ? QStringLiteral("Saved as record %1, \"%2\"").arg(record_).arg(Q(name_))
                    : QStringLiteral("Record %1, \"%2\", replaced").arg(before).arg(Q(name_)),
              false);
}

void ExploreWindow::SaveAsNewClick()
{
    GuardExport(u"Explore.SaveAsNewClick", [&] {
        if (opened_)
            Save(true);
    });
}

void ExploreWindow::ReplaceClick()
{
    GuardExport(u"Explore.ReplaceClick", [&] {
        if (opened_)
            Save(false);
    });
}

void ExploreWindow::reject()
{
    GuardExport(u"Explore.reject", [&] {
        // changed_ is set by construction values alone and cleared by a save, so closing after
        // moving only the temperature asks nothing. Declining the question keeps the window open.
        if (changed_) {
            if (!AskToDiscard(this, QStringLiteral("The explored values are not saved. Close and discard them?")))
                return;
        }
        QDialog::reject();
    });
}

}  // namespace qimtra
