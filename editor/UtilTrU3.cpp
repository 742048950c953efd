#include "editor/UtilTrU3.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>

#include "widgets/LabelFit.h"
#include "model/WorkingValues.h"
#include "editor/RecordChoice.h"
#include "editor/UtilTrU2.h"
#include "plugin/DatabaseLibrary.h"
#include "plugin/ExportGuard.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "platform/Module.h"
#include "ui_FenPTrU3.h"
#include "widgets/WindowText.h"

namespace qimtra {

namespace {

// Room the design leaves: beside the grid, above it, between it and the
// buttons, and below them; the export's extra row of a button.
constexpr int SideMargin = 32, TopMargin = 8, ButtonGap = 6, BottomMargin = 10, ButtonStep = 31;
// The list opens showing up to this many rows; more scroll.
constexpr int MostRowsShown = 20;

// A session that stopped half-way still releases the database, quietly: the
// missing entry, if that was the cause, has been reported already.
void ReleaseDatabase()
{
    if (auto* close = platform::FindEntryAs<CloseDBFn>(State().databaseLibrary, "CloseDB"))
        close();
}

// Text field `field` and the numbers of `record`; the database is released
// when either cannot be read.
std::optional<std::u16string> ReadChosenRecord(DatabaseSession& session, int32_t record, int32_t field)
{
    const std::optional<std::u16string> text = session.ReadText(record, field, Erreur::ValiderReadPChar);
    if (!text || !session.ReadNumbers(record, Erreur::ValiderReadNum)) {
        ReleaseDatabase();
        return std::nullopt;
    }
    return text;
}

// The working values into the stored fields `numbers`; a value that cannot be
// stored is reported against `file` and the database released.
bool StoreWorkingValues(const EditorValues& values, double* numbers, const std::u16string& file)
{
    if (WorkingValuesToRecord(values, numbers))
        return true;
    EnvoiErreur(std::u16string(ErrorPrefix) + file + u": the working values cannot be stored (a concentration is 0)");
    ReleaseDatabase();
    return false;
}

// The chosen transistor becomes the editor's, and the file that was picked the
// one the editor and the test bench now work on; the session ends.
bool TakeChosenTransistor(DatabaseSession& session, const std::u16string& name, int32_t type, const std::u16string& file)
{
    ModuleState& state = State();
    state.NomTr = name;
    state.TypeTr = type;
    state.databaseFile = file;
    if (!session.Close(Erreur::ValiderCloseDB))
        return false;
    state.Abandon = false;
    return true;
}

// Field 0 rounded half to even; 0 for a value no type can have.
int32_t StoredType(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(std::nearbyint(value));
}

}  // namespace

TFenPTrU3::TFenPTrU3(std::u16string databaseFile, QWidget* parent)
    : QDialog(parent), databaseFile_(std::move(databaseFile)), ui_(new Ui_TFenPTrU3)
{
    ui_->setupUi(this);
    designed_ = size();
    // Without border icons: it is left through its two buttons. It opens as
    // large as its texts need and may be made larger.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setSizeGripEnabled(true);
    connect(ui_->DBGrid2, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { DBGrid2SelectCell(column, row); });
    connect(ui_->Valider, &QPushButton::clicked, this, [this] { ValiderClick(); });
    connect(ui_->AjouterNouveau, &QPushButton::clicked, this, [this] { AjouterNouveauClick(); });
    connect(ui_->Quitter, &QPushButton::clicked, this, [this] { QuitterClick(); });
}

TFenPTrU3::~TFenPTrU3() { delete ui_; }

void TFenPTrU3::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFenPTrU3::keyPressEvent(QKeyEvent* event)
{
    if (TakeHelpKey(event, [this] { FormHelp(); }))
        return;
    QDialog::keyPressEvent(event);
}

void TFenPTrU3::FormShow()
{
    GuardExport(u"TFenPTrU3.FormShow", [&] {
        ui_->Quitter->setText(LocalText(6));
        ui_->Valider->setText(LocalText(7));
        // An export may also add the edited values as a record of their own, below the list.
        const bool exporting = State().ModeExport;
        ui_->AjouterNouveau->setVisible(exporting);
        FitButtons(this);

        platform::LockGuard lock(LibraryLock());
        DatabaseSession session(databaseFile_);
        if (!session.Load(Erreur::ShowLoadDB))
            return;
        QTableWidget* grid = ui_->DBGrid2;
        const QSignalBlocker quiet(grid);
        grid->clearContents();
        grid->setRowCount(session.Records());
        for (int32_t r = 1; r <= session.Records(); ++r) {
            for (int field = 1; field <= 2; ++field) {
                const std::optional<std::u16string> text = session.ReadText(r, field, Erreur::ShowReadPChar);
                if (!text) {
                    ReleaseDatabase();
                    return;
                }
                grid->setItem(r - 1, field - 1, new QTableWidgetItem(Q(*text).left(255)));
            }
        }
        if (session.Records() > 0)
            grid->setCurrentCell(0, 0);
        // Columns as wide as their texts (never below their designed 64 px).
        grid->resizeColumnsToContents();
        for (int column = 0; column < grid->columnCount(); ++column)
            grid->setColumnWidth(column, std::max(grid->columnWidth(column) + 6, 64));
        setMinimumSize(designed_ + QSize(0, exporting ? ButtonStep : 0));
        resize(FittingSize());
        PlaceControls();
        if (!session.Close(Erreur::ShowCloseDB))
            return;
        State().NumTr = 1;
    });
}

QSize TFenPTrU3::FittingSize() const
{
    const QTableWidget* grid = ui_->DBGrid2;
    int columns = 0;
    for (int column = 0; column < grid->columnCount(); ++column)
        columns += grid->columnWidth(column);
    const int frame = 2 * grid->frameWidth();
    const int rows = std::min(grid->rowCount(), MostRowsShown);
    const int buttonHeight = ui_->Valider->height();
    const int designedGrid = designed_.height() - TopMargin - ButtonGap - buttonHeight - BottomMargin;
    const int gridHeight = std::max(designedGrid, rows * grid->rowHeight(0) + frame);
    const bool scrolls = grid->rowCount() > MostRowsShown;
    const int gridWidth = columns + frame + (scrolls ? grid->verticalScrollBar()->sizeHint().width() : 0);
    const int buttons = buttonHeight + (State().ModeExport ? ButtonStep : 0);
    QSize size(std::max(designed_.width(), 2 * SideMargin + gridWidth),
               TopMargin + gridHeight + ButtonGap + buttons + BottomMargin);
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        size = size.boundedTo(QSize(room.width() * 9 / 10, room.height() * 9 / 10));
    }
    return size;
}

void TFenPTrU3::PlaceControls()
{
    const bool exporting = ui_->AjouterNouveau->isVisibleTo(this);
    const int buttonHeight = ui_->Valider->height();
    const int bottom = height() - BottomMargin;
    const int newRow = bottom - buttonHeight;
    const int row = exporting ? newRow - ButtonStep : newRow;
    ui_->DBGrid2->setGeometry(SideMargin, TopMargin, std::max(width() - 2 * SideMargin, 1),
                              std::max(row - ButtonGap - TopMargin, 1));
    const int centre = width() / 2;
    const int gap = ui_->Quitter->x() - ui_->Valider->geometry().right() - 1;
    ui_->Valider->move(centre - gap / 2 - ui_->Valider->width(), row);
    ui_->Quitter->move(centre + (gap + 1) / 2, row);
    ui_->AjouterNouveau->setGeometry(ui_->Valider->x(), newRow,
                                     ui_->Quitter->geometry().right() - ui_->Valider->x() + 1, buttonHeight);
}

void TFenPTrU3::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    GuardExport(u"TFenPTrU3.resizeEvent", [&] { PlaceControls(); });
}

void TFenPTrU3::DBGrid2SelectCell(int, int ARow)
{
    GuardExport(u"TFenPTrU3.DBGrid2SelectCell", [&] {
        if (ARow >= 0)
            State().NumTr = ARow + 1;
    });
}

bool TFenPTrU3::ApplyChoice()
{
    ModuleState& state = State();
    platform::LockGuard lock(LibraryLock());
    DatabaseSession session(databaseFile_);
    if (!session.Load(Erreur::ValiderLoadDB))
        return false;
    const int32_t record = state.NumTr;
    const std::optional<std::u16string> name = ReadChosenRecord(session, record, 1);
    if (!name)
        return false;
    // Work on a copy: a step that fails leaves the selection and the file as they were.
    std::vector<double> numbers = state.NombresTr;
    const int32_t type = StoredType(numbers[Field::Type]);
    std::array<double, 12> values = state.ParEd;
    if (state.ModeExport) {
        if (!StoreWorkingValues(values, numbers.data(), databaseFile_))
            return false;
        state.NombresTr = numbers;
        if (!session.WriteNumbers(record, Erreur::ExportWriteNum) || !session.Save(Erreur::ExportSaveDB)) {
            ReleaseDatabase();
            return false;
        }
    } else {
        RecordToWorkingValues(numbers.data(), values);
        state.ParEd = values;
        const std::optional<std::u16string> text = session.ReadText(record, 2, Erreur::ValiderReadPChar);
        EditorState().Source = SourceEd{*name, text.value_or(u""), type, numbers};
    }
    return TakeChosenTransistor(session, *name, type, databaseFile_);
}

bool TFenPTrU3::ConfirmExport()
{
    ModuleState& state = State();
    std::u16string name;
    int32_t type = 0;
    {
        platform::LockGuard lock(LibraryLock());
        DatabaseSession session(databaseFile_);
        if (!session.Load(Erreur::ValiderLoadDB))
            return false;
        const std::optional<std::u16string> read = ReadChosenRecord(session, state.NumTr, 1);
        if (!read)
            return false;
        name = *read;
        type = StoredType(state.NombresTr[Field::Type]);
        if (!session.Close(Erreur::ValiderCloseDB))
            return false;
    }
    const std::optional<SourceEd>& source = EditorState().Source;
    const std::u16string warning =
        source ? TypeWarning(state.NumTr, type, source->name, source->type) : std::u16string();
    QMessageBox box(warning.empty() ? QMessageBox::Question : QMessageBox::Warning, windowTitle(),
                    Q(ReplaceQuestion(state.NumTr, name, type)), QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("ConfirmerExport"));
    if (!warning.empty())
        box.setInformativeText(Q(warning));
    QPushButton* replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == replace;
}

void TFenPTrU3::ValiderClick()
{
    GuardExport(u"TFenPTrU3.ValiderClick", [&] {
        // An export names the record it replaces and waits for the user's yes.
        if (State().ModeExport && !ConfirmExport())
            return;
        if (ApplyChoice())
            accept();
    });
}

bool TFenPTrU3::AddNewRecord(const std::u16string& name)
{
    ModuleState& state = State();
    platform::LockGuard lock(LibraryLock());
    DatabaseSession session(databaseFile_);
    if (!session.Load(Erreur::ValiderLoadDB))
        return false;
    // The other fields and the description come from the record the values
    // were imported from, else from the record chosen in the list.
    const std::optional<SourceEd>& source = EditorState().Source;
    std::vector<double> numbers;
    std::u16string text;
    if (source && source->numbers.size() >= static_cast<size_t>(RequiredFields)) {
        numbers = source->numbers;
        text = source->text;
    } else {
        const std::optional<std::u16string> read = ReadChosenRecord(session, state.NumTr, 2);
        if (!read)
            return false;
        numbers = state.NombresTr;
        text = *read;
    }
    if (!StoreWorkingValues(state.ParEd, numbers.data(), databaseFile_))
        return false;
    state.NombresTr = numbers;
    const int32_t record = session.Append(name, text);
    if (record == 0 || !session.Save(Erreur::ExportSaveDB)) {
        ReleaseDatabase();
        return false;
    }
    state.NumTr = record;
    return TakeChosenTransistor(session, name, StoredType(numbers[Field::Type]), databaseFile_);
}

void TFenPTrU3::AjouterNouveauClick()
{
    GuardExport(u"TFenPTrU3.AjouterNouveauClick", [&] {
        if (!State().ModeExport)
            return;
        std::vector<std::u16string> names;
        for (int r = 0; r < ui_->DBGrid2->rowCount(); ++r)
            names.push_back(ui_->DBGrid2->item(r, 0) != nullptr ? ui_->DBGrid2->item(r, 0)->text().toStdU16String()
                                                              : std::u16string());
        const std::optional<SourceEd>& source = EditorState().Source;
        QString proposal = Q(source ? source->name : State().NomTr) + QStringLiteral(" edited");
        for (;;) {
            QInputDialog ask(this);
            ask.setObjectName(QStringLiteral("NomNouveau"));
            ask.setWindowTitle(QStringLiteral("Add as new record"));
            ask.setLabelText(QStringLiteral("Name of the new record:"));
            ask.setTextValue(proposal);
            if (ask.exec() != QDialog::Accepted)
                return;
            const std::u16string name = TrimmedName(ask.textValue().toStdU16String());
            const std::u16string refusal = NameRefusal(name, names);
            if (refusal.empty()) {
                if (AddNewRecord(name))
                    accept();
                return;
            }
            QMessageBox refused(QMessageBox::Warning, windowTitle(), Q(refusal), QMessageBox::Ok, this);
            refused.setObjectName(QStringLiteral("NomRefuse"));
            refused.exec();
            proposal = ask.textValue();
        }
    });
}

void TFenPTrU3::QuitterClick()
{
    GuardExport(u"TFenPTrU3.QuitterClick", [&] {
        State().Abandon = true;
        QDialog::reject();
    });
}

void TFenPTrU3::reject() { QuitterClick(); }

void TFenPTrU3::FormHelp()
{
    GuardExport(u"TFenPTrU3.FormHelp", [&] { AideHote(3); });
}

}  // namespace qimtra
