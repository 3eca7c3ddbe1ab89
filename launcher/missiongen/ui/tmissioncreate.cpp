// SPDX-License-Identifier: GPL-3.0-or-later
// The operations of the mission generator window.
#include "launcher/missiongen/ui/tmissioncreate.h"

#include "launcher/missiongen/missionfolder.h"
#include "launcher/missiongen/towns.h"
#include "launcher/missiongen/ui/bufferlines.h"
#include "launcher/missiongen/ui/shellcopy.h"
#include "platform/errors.h"
#include "platform/gui/eventguard.h"
#include "platform/gui/messagebox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/textfile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using missiongen::GeneratorState;
using missiongen::Lines;
using platform::fromQt;
using platform::toQt;

namespace {

// Turns what the user enters in the generator window into mission files and shows the generated
// text in the editor. Signals enter through onEvent, so that an error thrown by a handler ends at
// that boundary. Generating handlers go through runWriter: it copies the editor text, the name box
// and two members into a GeneratorState, lets a missiongen writer change that, and copies it back.
// File locations start from the text of the Startdir2 label, so prepare has to fill it before the
// lists and files can be found. Paths are put together with backslashes and become native paths
// through services_.paths->resolve.
QString qs(const char* ascii) { return QString::fromLatin1(ascii); }

std::string textOf(const QLineEdit* edit) { return fromQt(edit->text()); }
std::string textOf(const QComboBox* box) { return fromQt(box->currentText()); }

// Names read from disk are in the system's file name encoding, so they are decoded with QFile and
// not with toQt, which serves the texts of the program.
QString nativeName(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.string())); }

// Items of the file and folder lists keep their full path under this role as raw bytes, so the
// path survives even when the shown name cannot represent it exactly. Items without this data are
// plain text entries, which is how selectedEntry tells the two kinds apart.
constexpr int kPathRole = Qt::UserRole;

} // namespace

TMissionCreate::TMissionCreate(const platform::Services& services, QWidget* parent)
    : QMainWindow(parent, Qt::Window)
    , services_(services)
    , random_(std::make_unique<missiongen::ClockRandom>())
{
    setObjectName(qs("MissionCreate"));
    setWindowTitle(qs("MissionCreate"));
    buildControls();
    buildMenu();
    // Has to come last: it dereferences the buttons, lists and actions, which are null until the
    // two build steps have made them.
    connectControls();
}

TMissionCreate::~TMissionCreate() = default;

template <class F> void TMissionCreate::onEvent(F&& operation)
{
    // Qt does not support exceptions passing through its event dispatch, so slots and the event
    // filter run their work in here. Handlers may therefore throw freely, and code that calls a
    // handler directly still receives the exception.
    platform::guarded(*services_.messages, std::forward<F>(operation));
}

void TMissionCreate::connectControls()
{
    // The inner lambda takes no arguments, so the checked flag that clicked sends is dropped.
    // Passing this as the context ends the connection when the window is destroyed.
    auto onClick = [this](QPushButton* button, void (TMissionCreate::*handler)()) {
        connect(button, &QPushButton::clicked, this,
            [this, handler] { onEvent([this, handler] { (this->*handler)(); }); });
    };
    auto onTrigger = [this](QAction* action, void (TMissionCreate::*handler)()) {
        connect(action, &QAction::triggered, this,
            [this, handler] { onEvent([this, handler] { (this->*handler)(); }); });
    };
    onClick(Button4, &TMissionCreate::Button4Click);
    onClick(Button5, &TMissionCreate::Button5Click);
    onClick(Button2, &TMissionCreate::Button2Click);
    onClick(Button19, &TMissionCreate::Button19Click);
    onClick(Button1, &TMissionCreate::Button1Click);
    onClick(Button15, &TMissionCreate::Button15Click);
    onClick(Button3, &TMissionCreate::Button3Click);
    onClick(Button14, &TMissionCreate::Button14Click);
    onClick(Button18, &TMissionCreate::Button18Click);
    onClick(Button20, &TMissionCreate::Button20Click);
    onClick(Button8, &TMissionCreate::Button8Click);
    onClick(Button16, &TMissionCreate::Button16Click);
    onClick(Button7, &TMissionCreate::Button7Click);
    onClick(Button6, &TMissionCreate::Button6Click);
    onClick(Button11, &TMissionCreate::Button11Click);
    onClick(Button12, &TMissionCreate::Button12Click);
    onClick(Button13, &TMissionCreate::Button13Click);

    // Several menu entries share the handler of a button, so a change to such a handler changes
    // both ways in.
    onTrigger(NEWScript1, &TMissionCreate::Button7Click);
    onTrigger(CrtaeScript1, &TMissionCreate::Button6Click);
    onTrigger(initsqs1, &TMissionCreate::initsqs1Click);
    onTrigger(descriptionext1, &TMissionCreate::Button11Click);
    onTrigger(EjectScript1, &TMissionCreate::EjectScript1Click);
    onTrigger(Getpos1, &TMissionCreate::Getpos1Click);
    onTrigger(Random1, &TMissionCreate::Random1Click);
    onTrigger(togamefolder1, &TMissionCreate::Button18Click);
    // "[!Build!]" performs the click of "Build-All".
    connect(Build1, &QAction::triggered, Button20, &QPushButton::click);
    // aboutToShow is sent before the menu appears, so the entry's text is renewed from the current
    // mission name each time the menu opens.
    connect(Copytogamefolder1, &QMenu::aboutToShow, this,
        [this] { onEvent([this] { Copytogamefolder1Click(); }); });

    // currentTextChanged is also sent when code changes the text, not just when the user picks an
    // entry, so filling or presetting the box can run this handler.
    connect(
        ComboBox2, &QComboBox::currentTextChanged, this, [this] { onEvent([this] { ComboBox2Change(); }); });
    connect(
        ComboBox8, &QComboBox::currentTextChanged, this, [this] { onEvent([this] { ComboBox8Change(); }); });

    // Double clicks reach the handlers also on the empty part of a list; the handlers then
    // report that nothing is selected.
    for (QListWidget* list : { weaponbox, ammobox, ListBox1, FileListBox1, DirectoryListBox1 })
        list->viewport()->installEventFilter(this);
}

bool TMissionCreate::eventFilter(QObject* watched, QEvent* event)
{
    // Item views receive mouse events on their viewport, not on the list widget itself, which is
    // why the comparisons below are against viewports.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == weaponbox->viewport())
            onEvent([this] { weaponboxDblClick(); });
        else if (watched == ammobox->viewport())
            onEvent([this] { ammoboxDblClick(); });
        else if (watched == ListBox1->viewport())
            onEvent([this] { ListBox1DblClick(); });
        else if (watched == FileListBox1->viewport())
            onEvent([this] { FileListBox1DblClick(); });
        else if (watched == DirectoryListBox1->viewport()) {
            // Unlike the other four lists, this one ignores a double click when there is no
            // current item. The path is taken from the item's data because the visible text is
            // indented and holds a single folder name.
            onEvent([this] {
                if (QListWidgetItem* item = DirectoryListBox1->currentItem())
                    showFolder(item->data(kPathRole).toByteArray().toStdString());
            });
        }
    }
    // The event is passed on, so the list still does its own double-click handling after the
    // operation has run.
    return QMainWindow::eventFilter(watched, event);
}

// ---- Opening --------------------------------------------------------------------------------

void TMissionCreate::prepare(
    const std::string& startdir, const std::string& gamefolder, const std::string& playername)
{
    onEvent([&] {
        // Must precede the two loaders, which read the start folder back from this label. They are
        // called directly and not through onEvent, so an exception from them leaves this lambda
        // and skips the rest.
        Startdir2->setText(toQt(startdir));
        Button4Click();
        Button5Click();
        const std::string missions = gamefolder + "\\users\\" + playername + "\\missions\\";
        Label3->setText(toQt(missions));
        setWindowTitle(toQt(missions));
        setDirectory(startdir + "\\txt\\mission");
    });
}

// The label is the storage for the start folder; there is no member beside it. Changing the
// label's text redirects later loads and saves.
std::string TMissionCreate::startdir2() const { return fromQt(Startdir2->text()); }
std::string TMissionCreate::label3() const { return fromQt(Label3->text()); }

// ---- State shared with the writers ----------------------------------------------------------

missiongen::MissionInputs TMissionCreate::inputs() const
{
    // This mapping gives the numbered controls their meaning for the writers: CheckBox6 is
    // respawn, for example, and CheckBox13 the sniper. Texts are handed over as they stand in the
    // boxes, so an empty box arrives as an empty string. A control that is not read here has no
    // influence on the writers through MissionInputs.
    missiongen::MissionInputs in;
    in.title = textOf(Edit3);
    in.playerTown = textOf(ComboBox2);
    in.respawnType = textOf(ComboBox3);
    in.groupSize = textOf(ComboBox5);
    in.objectives = textOf(ComboBox6);
    in.respawn = CheckBox6->isChecked();
    in.debriefing = CheckBox7->isChecked();
    in.showMap = CheckBox3->isChecked();
    in.showCompass = CheckBox2->isChecked();
    in.showGps = CheckBox1->isChecked();
    in.showWatch = CheckBox4->isChecked();
    in.showNotepad = CheckBox5->isChecked();
    in.enemyon = enemyon->isChecked();
    in.giveammoon = giveammoon->isChecked();
    in.crates = CheckBox11->isChecked();
    in.caron = caron->isChecked();
    in.truckon = truckon->isChecked();
    in.bmpon = bmpon->isChecked();
    in.panzeron = panzeron->isChecked();
    in.helicopteron = helicopteron->isChecked();
    in.enemyTown = textOf(ComboBox8);
    in.enemycount = textOf(enemycount);
    in.attackson = attackson->isChecked();
    in.atSoldier = CheckBox17->isChecked();
    in.mgSoldier = CheckBox8->isChecked();
    in.lawSoldier = CheckBox9->isChecked();
    in.grenadier = CheckBox10->isChecked();
    in.medic = CheckBox14->isChecked();
    in.ops = CheckBox15->isChecked();
    in.sniper = CheckBox13->isChecked();
    in.m16 = CheckBox16->isChecked();
    return in;
}

GeneratorState TMissionCreate::state() const
{
    // The counterpart of applyState: a field added to one has to be added to the other, or a
    // writer's change to it is lost.
    GeneratorState st;
    st.buffer = missiongen::bufferLines(*memo1);
    st.nameBox = textOf(Edit1);
    st.scriptkind = scriptkind_;
    st.enemyposition = enemyposition_;
    return st;
}

void TMissionCreate::applyState(const GeneratorState& st)
{
    missiongen::setBufferLines(*memo1, st.buffer);
    Edit1->setText(toQt(st.nameBox));
    scriptkind_ = st.scriptkind;
    enemyposition_ = st.enemyposition;
}

template <class F> void TMissionCreate::runWriter(F&& writer)
{
    GeneratorState st = state();
    try {
        writer(st);
    } catch (...) {
        // Copying back before the rethrow keeps the text that a writer had produced when, say,
        // saving it failed. The bare throw passes on the original exception with its type intact.
        applyState(st);
        throw;
    }
    applyState(st);
}

missiongen::SaveFn TMissionCreate::saver() const
{
    // Built anew for each use, so it follows the start folder currently in the label. The result
    // is called with a file name and the lines to store.
    return missiongen::missionFolderSaver(*services_.paths, startdir2());
}

// ---- Lists ----------------------------------------------------------------------------------

void TMissionCreate::loadList(
    QListWidget* list, const std::string& file, bool reportOpenFailure, bool appendToBuffer)
{
    // The name box changes and the list is emptied before the file is opened, so both have
    // happened even when opening fails. Save then uses this name.
    Edit1->setText(toQt(file));
    list->clear();
    // The optional lets the reader be constructed inside the try block and still be used after it,
    // so that only a failure to open is caught and a later read error reaches the caller.
    std::optional<platform::TextReader> reader;
    try {
        reader.emplace(services_.paths->resolve(startdir2() + "\\txt\\" + file));
    } catch (const platform::IoError&) {
        if (reportOpenFailure)
            throw;
        return;
    }
    Lines buffer;
    if (appendToBuffer)
        buffer = missiongen::bufferLines(*memo1);
    // A line is read before the first end test, so an empty file is still asked for one line.
    do {
        const std::string line = reader->readLine();
        list->addItem(toQt(line));
        if (appendToBuffer)
            buffer.push_back(line);
    } while (!reader->eof());
    // The editor is written once, after the whole file was read. If reading fails halfway, the
    // list holds the lines so far but memo1 is unchanged.
    if (appendToBuffer)
        missiongen::setBufferLines(*memo1, buffer);
}

// The first two handlers only fill a list, the last two also append the file's lines to the
// editor. Button5Click is the only one of the four that reports a file that cannot be opened.
void TMissionCreate::Button4Click() { loadList(weaponbox, "weapons.txt", false, false); }
void TMissionCreate::Button5Click() { loadList(ammobox, "ammo.txt", true, false); }
void TMissionCreate::Button2Click() { loadList(weaponbox, "weapons.txt", false, true); }
void TMissionCreate::Button19Click() { loadList(ammobox, "ammo.txt", false, true); }

std::string TMissionCreate::selectedEntry(const QListWidget* list) const
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        throw platform::ListIndexError("List index out of bounds (-1)");
    // File list entries carry their native path; the other lists hold their texts.
    const QVariant path = selected.first()->data(kPathRole);
    // A path from the file list is returned byte for byte, ready for file system calls, while
    // plain entries are converted from their text.
    return path.isValid() ? path.toByteArray().toStdString() : fromQt(selected.first()->text());
}

void TMissionCreate::insertEquipment(
    QListWidget* list, const char* cargoLead, const char* unitLead, QLineEdit* count)
{
    // Fetched before the script kind is looked at, so a double click without a selection raises
    // the error for any kind.
    const std::string entry = selectedEntry(list);
    std::string line;
    // With entry M16 and count 3, kind 2 gives _this addWeaponCargo["M16",3] and kind 3 gives
    // _this addWeapon "M16", where the count is not used. For other kinds, including the initial
    // 0, the editor stays as it is.
    if (scriptkind_ == 2)
        line = cargoLead + entry + "\"," + textOf(count) + "]";
    else if (scriptkind_ == 3)
        line = unitLead + entry + "\"";
    else
        return;
    Lines buffer = missiongen::bufferLines(*memo1);
    buffer.push_back(line);
    missiongen::setBufferLines(*memo1, buffer);
}

void TMissionCreate::weaponboxDblClick()
{
    insertEquipment(weaponbox, "_this addWeaponCargo[\"", "_this addWeapon \"", weaponcount);
}

void TMissionCreate::ammoboxDblClick()
{
    insertEquipment(ammobox, "_this addMagazineCargo[\"", "_this addMagazine \"", ammocount);
}

void TMissionCreate::ListBox1DblClick()
{
    // Goes in at the end of the editor text, not at the cursor, and without regard to the script
    // kind.
    const std::string entry = selectedEntry(ListBox1);
    Lines buffer = missiongen::bufferLines(*memo1);
    buffer.push_back(entry);
    missiongen::setBufferLines(*memo1, buffer);
}

// ---- Buffer and name box --------------------------------------------------------------------

void TMissionCreate::Button1Click()
{
    // Setting the name first makes a later Save write the edited commands back to
    // txt\commands.txt, one of the names that Button15Click treats specially.
    Edit1->setText(qs("commands.txt"));
    const Lines lines = platform::readLines(services_.paths->resolve(startdir2() + "\\txt\\commands.txt"));
    missiongen::setBufferLines(*memo1, lines);
}

void TMissionCreate::Button15Click()
{
    // The name box alone decides the target, and the comparison is exact: commands.txt goes to the
    // txt folder, while init.sqs goes through saveMissionFile.
    const std::string name = textOf(Edit1);
    const Lines lines = missiongen::bufferLines(*memo1);
    // The three lists live in txt\ itself; every other name is below the mission work folder.
    if (name == "commands.txt" || name == "weapons.txt" || name == "ammo.txt")
        platform::writeLinesAtomic(services_.paths->resolve(startdir2() + "\\txt\\" + name), lines);
    else
        missiongen::saveMissionFile(*services_.paths, startdir2(), name, lines);
}

// ---- Mission work folder --------------------------------------------------------------------

void TMissionCreate::setDirectory(const std::string& folder) { showFolder(services_.paths->resolve(folder)); }

void TMissionCreate::showFolder(const fs::path& folder)
{
    // Has to be set before the two refreshes, which both take the folder from this member.
    folder_ = folder;
    refreshDirectoryList();
    refreshFileList();
}

void TMissionCreate::refreshFileList()
{
    FileListBox1->clear();
    std::error_code ec;
    const fs::path& folder = folder_;
    std::vector<fs::path> files;
    // A folder that cannot be opened gives the end iterator and so an empty list. An entry whose
    // type cannot be read is left out without ending the walk, because a successful increment
    // clears the error code before the condition tests it.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        auto* item = new QListWidgetItem(nativeName(file.filename()));
        // The full path is stored so that opening and deleting do not depend on the folder shown
        // or on the decoded name.
        item->setData(kPathRole, QByteArray::fromStdString(file.string()));
        FileListBox1->addItem(item);
    }
}

void TMissionCreate::refreshDirectoryList()
{
    DirectoryListBox1->clear();
    const fs::path& folder = folder_;
    // The folder's ancestors from the root down, the folder itself, then its subfolders.
    fs::path walked;
    // Two blanks of indent per level: for /home/user the root has 0, home 2 and user 4, and the
    // subfolders of user follow with 6.
    qsizetype depth = 0;
    QListWidgetItem* current = nullptr;
    for (const fs::path& part : folder) {
        // A path that ends in a separator yields an empty last part, which would otherwise show up
        // as a nameless level.
        if (part.empty())
            continue;
        walked /= part;
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + nativeName(part));
        item->setData(kPathRole, QByteArray::fromStdString(walked.string()));
        DirectoryListBox1->addItem(item);
        current = item;
        ++depth;
    }
    std::vector<fs::path> subfolders;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec))
            subfolders.push_back(it->path());
    }
    std::sort(subfolders.begin(), subfolders.end());
    for (const fs::path& sub : subfolders) {
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + nativeName(sub.filename()));
        item->setData(kPathRole, QByteArray::fromStdString(sub.string()));
        DirectoryListBox1->addItem(item);
    }
    // Marks the shown folder itself, the last item of the first loop. It is null for an empty
    // path, which has no parts.
    if (current)
        DirectoryListBox1->setCurrentItem(current);
}

void TMissionCreate::FileListBox1DblClick()
{
    const std::string file = selectedEntry(FileListBox1);
    // The entry already is a native path, so it is not sent through resolve as the backslash paths
    // are.
    missiongen::setBufferLines(*memo1, platform::readLines(file));
}

void TMissionCreate::Button3Click()
{
    const std::string file = selectedEntry(FileListBox1);
    std::error_code ec;
    // remove returns false without setting an error code when the file is already gone, so that
    // case needs a text of its own. The list is read again only after a successful deletion.
    if (!fs::remove(file, ec))
        throw platform::IoError("Cannot delete file \"" + file + "\". "
            + (ec ? ec.message() : std::string("No such file or directory")));
    refreshFileList();
}

void TMissionCreate::Button14Click()
{
    Edit1->setText(qs("txt\\Positions\\Map-Positions.txt"));
    const std::string file = startdir2() + "\\txt\\Positions\\Map-Positions.txt";
    // The desktop's text editor stands in for Notepad: the file opens as a document.
    const int result = services_.programs->shellExecute("open", file, "", "", platform::SW_SHOWNORMAL);
    // Follows the ShellExecute convention: values above 32 mean success, 2 and 3 a missing file or
    // path, and 31 that no program is associated with the file type. Other codes are reported
    // without a reason.
    if (result <= 32) {
        // Name the file as it lies on disk, so the user can open it by hand.
        std::string why;
        if (result == 2 || result == 3)
            why = " The file does not exist.";
        else if (result == 31)
            why = " No program is set up to open text files (xdg-open and a text editor are needed).";
        throw platform::IoError(
            "Cannot open file \"" + services_.paths->resolve(file).string() + "\" in a text editor." + why);
    }
}

// ---- Towns ----------------------------------------------------------------------------------

void TMissionCreate::ComboBox2Change()
{
    // A town without a known position leaves the coordinates in Edit2 as they were.
    if (const auto position = missiongen::townPosition(textOf(ComboBox2)))
        Edit2->setText(toQt(missiongen::positionText(*position)));
}

void TMissionCreate::ComboBox8Change()
{
    // Starts from a fresh Position, so nothing of the previously chosen town is carried into the
    // lookup. The result is then stored and shown without a test, and reaches the writers through
    // state().
    missiongen::Position working;
    missiongen::lookupTown(textOf(ComboBox8), working);
    enemyposition_ = working;
    Edit4->setText(toQt(missiongen::positionText(working)));
}

// ---- Copy into the game ---------------------------------------------------------------------

void TMissionCreate::Button18Click() { copyIntoGame(); }

void TMissionCreate::copyIntoGame()
{
    // Label3 ends in a backslash, so the mission name raid gives ...\missions\raid.noe.
    const std::string target = label3() + textOf(missionsname) + ".noe";
    // Creating the mission folder fails when it exists already: a second copy never mixes
    // its files into an earlier one.
    for (const std::string& folder : { target, target + "\\sound" }) {
        std::error_code ec;
        // create_directory makes a single level, so the mission folder has to come before its
        // sound folder. For a folder that already exists it returns false with no error code,
        // hence the separate text.
        if (!fs::create_directory(services_.paths->resolve(folder), ec))
            throw platform::IoError("Cannot create folder \"" + folder + "\". "
                + (ec ? ec.message() : std::string("File exists")));
    }
    // The target was created just now, so the sound folder is the one name that can be there
    // already, and existing subfolders are merged. A failed copy has been shown by ShellCopy, so
    // its result is not needed here.
    ShellCopy(startdir2() + "\\txt\\mission", target + "\\", true);
}

bool TMissionCreate::ShellCopy(
    const std::string& source, const std::string& destination, bool renameOnCollision)
{
    const std::string failure = missiongen::copyFolderContents(
        services_.paths->resolve(source), services_.paths->resolve(destination), renameOnCollision);
    // An empty text is the success signal. A failure does not mean that nothing was copied, since
    // the copy goes on with the other files.
    if (failure.empty())
        return true;
    services_.messages->messageBox(
        this, toQt(failure), qs("Error Copying File or Folder"), platform::MB_OK | platform::MB_ICONERROR);
    return false;
}

void TMissionCreate::Copytogamefolder1Click()
{
    // Sets the menu caption only; the folder that is really written to is put together in
    // copyIntoGame from Label3.
    togamefolder1->setText(qs("users\\user\\missions\\") + missionsname->text());
}

// ---- Writers --------------------------------------------------------------------------------

void TMissionCreate::Button20Click()
{
    // The same random source serves every build of this window, so a new build continues its
    // sequence. The controls are read when the writer runs, not when the signal was connected.
    runWriter([this](GeneratorState& st) { missiongen::buildAll(inputs(), st, *random_, saver()); });
    // A build can add files to the folder on show. This line is skipped when the build throws,
    // because runWriter passes the exception on.
    refreshFileList();
}

void TMissionCreate::Button8Click()
{
    runWriter([this](GeneratorState& st) { missiongen::buildEnemyScript(inputs(), st, saver()); });
}

void TMissionCreate::Button16Click()
{
    runWriter([this](GeneratorState& st) { missiongen::createInitSqs(st, saver()); });
}

void TMissionCreate::initsqs1Click()
{
    // The editor is filled before the question is asked, so answering No keeps the new text on
    // screen and leaves the file on disk untouched.
    runWriter([](GeneratorState& st) { missiongen::fillInitSqs(st); });
    std::error_code ec;
    if (fs::exists(missiongen::missionFilePath(*services_.paths, startdir2(), "init.sqs"), ec)) {
        const QString text
            = QStringLiteral("Überschreiben : ") + toQt(startdir2()) + qs("\\txt\\mission\\init.sqs ?");
        const int answer = services_.messages->messageBox(
            nullptr, text, QStringLiteral("Überschreiben?"), platform::MB_YESNO | platform::MB_ICONWARNING);
        // Any answer other than Yes, closing the box included, counts as a refusal.
        if (answer != platform::IDYES)
            return;
    }
    // Saves the lines as they now stand in the editor, after runWriter has put the generated text
    // there.
    saver()("init.sqs", missiongen::bufferLines(*memo1));
}

void TMissionCreate::Button7Click()
{
    // No saver is passed, so the text goes only into the editor state and Save has to store it.
    // The writer may also change the script kind, which decides what a double click on the
    // equipment lists inserts.
    runWriter([](GeneratorState& st) { missiongen::fillUnitScript(st); });
}

void TMissionCreate::Button6Click()
{
    runWriter([](GeneratorState& st) { missiongen::fillCrateScript(st); });
}

void TMissionCreate::EjectScript1Click()
{
    runWriter([](GeneratorState& st) { missiongen::fillEjectScript(st); });
}

void TMissionCreate::Random1Click()
{
    runWriter([](GeneratorState& st) { missiongen::fillRandomScript(st); });
}

void TMissionCreate::Getpos1Click()
{
    // Receives a saver, unlike the fill functions above, so the writer can store its file itself.
    runWriter([this](GeneratorState& st) { missiongen::createShowPosScript(st, saver()); });
}

void TMissionCreate::Button11Click()
{
    runWriter([this](GeneratorState& st) { missiongen::createDescriptionExt(inputs(), st, saver()); });
}

void TMissionCreate::Button12Click()
{
    runWriter([this](GeneratorState& st) { missiongen::createBriefingHtml(inputs(), st, saver()); });
}

void TMissionCreate::Button13Click()
{
    // Takes the inputs as a separate value: a writer can change the editor state but not the
    // controls the inputs came from.
    runWriter([this](GeneratorState& st) { missiongen::createOverviewHtml(inputs(), st, saver()); });
}
