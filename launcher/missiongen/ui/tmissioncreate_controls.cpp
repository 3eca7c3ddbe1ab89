// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of the mission generator window, their start values and their layout.
#include "launcher/missiongen/ui/tmissioncreate.h"

#include "launcher/missiongen/towns.h"
#include "launcher/missiongen/ui/snippets.h"
#include "platform/text.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace {

// Each byte becomes one character, so names and captions passed here must be Latin-1; a UTF-8
// umlaut would show as two characters.
QString qs(const char* ascii) { return QString::fromLatin1(ascii); }

// Both ends are included: numbers(1, 5) gives "1" to "5". A from above to gives an empty list.
QStringList numbers(int from, int to)
{
    QStringList items;
    for (int i = from; i <= to; ++i)
        items << QString::number(i);
    return items;
}

// Called for the start town and again for the enemy town, so both boxes offer the same names in
// the same order.
QStringList townItems()
{
    QStringList items;
    for (const std::string& name : missiongen::townBoxNames())
        items << platform::toQt(name);
    return items;
}

} // namespace

// Makes the window's controls with their object names, on one parent.
struct TMissionCreate::ControlMaker {
    // Controls are created as children of this widget, so Qt deletes them with it. The maker owns
    // nothing and may go out of scope once the controls exist.
    QWidget* parent;

    // Hands back the pointer with its own type, so a control can be created, named and stored in
    // one expression. It is static and public so that widgets without a helper here, such as memo1
    // and the group boxes, are named the same way.
    template <class W> static W* named(W* w, const char* name)
    {
        w->setObjectName(qs(name));
        return w;
    }
    QLabel* label(const char* name, const char* caption) const
    {
        return named(new QLabel(qs(caption), parent), name);
    }
    QCheckBox* check(const char* name, const char* caption, bool checked) const
    {
        auto* box = named(new QCheckBox(qs(caption), parent), name);
        box->setChecked(checked);
        return box;
    }
    QPushButton* button(const char* name, const char* caption) const
    {
        return named(new QPushButton(qs(caption), parent), name);
    }
    QLineEdit* edit(const char* name, const char* text) const
    {
        return named(new QLineEdit(qs(text), parent), name);
    }
    // Combo boxes offer their list and also take typed text; the writers read the text.
    QComboBox* combo(const char* name, const QStringList& items, const char* text) const
    {
        auto* box = named(new QComboBox(parent), name);
        // This comes before the completer and the edit text are touched: both belong to the line
        // edit, which exists only in an editable box. Without it completer() returns null and
        // setEditText does nothing.
        box->setEditable(true);
        // By default Enter would add the typed text to the list; with this policy the list keeps
        // just the given items.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(items);
        // Town names match case-sensitively: Enter must not turn a typed "lipany" into an item.
        box->completer()->setCaseSensitivity(Qt::CaseSensitive);
        // Set after addItems, because filling an empty box selects its first item and shows that
        // text. ComboBox3 first shows "None" and then gets "Seagull", while its current index
        // stays 0. Read the text, not the index, to learn what is chosen.
        box->setEditText(qs(text));
        return box;
    }
    QListWidget* list(const char* name) const { return named(new QListWidget(parent), name); }
};

// The create functions fill the member pointers and layOutControls then places them, so it has to
// run last. A new control needs both steps; one that is created but neither placed nor hidden
// would sit in the top left corner of the client area. The order of creation is also Qt's default
// order for the Tab key.
void TMissionCreate::buildControls()
{
    auto* central = new QWidget(this);
    central->setObjectName(qs("MissionCreateClient"));
    // The window takes ownership of central here, and with it of the controls made below.
    setCentralWidget(central);
    const ControlMaker make { central };
    createMissionInputs(make);
    createEnemyInputs(make);
    createEditingControls(make);
    createHiddenControls(make);
    layOutControls(make);
}

// These controls are in no layout, yet they exist as named children whose text and clicks code can
// still use. The explicit hide() matters: showing a window also shows its children unless they
// were hidden explicitly.
void TMissionCreate::createHiddenControls(const ControlMaker& make)
{
    // Hidden state.
    Startdir2 = make.label("Startdir2", "Zarn-Start Startdir");
    Label3 = make.label("Label3", "Mission Directory Label 3");
    Startdir2->hide();
    Label3->hide();

    // Hidden operation buttons.
    Button4 = make.button("Button4", "Load Weapons");
    Button5 = make.button("Button5", "Load Ammunition");
    Button16 = make.button("Button16", "Create Init.sqs");
    Button11 = make.button("Button11", "Create Description.ext");
    Button12 = make.button("Button12", "Create Briefing.html");
    Button13 = make.button("Button13", "Create Overview.html");
    // A hidden button added above must also join this list, otherwise it appears over the other
    // controls.
    for (QPushButton* b : { Button4, Button5, Button16, Button11, Button12, Button13 })
        b->hide();
}

void TMissionCreate::createMissionInputs(const ControlMaker& make)
{
    // Mission parameters.
    missionsname = make.edit("missionsname", "Mission1");
    Edit3 = make.edit("Edit3", "Clear Base");
    // One island is offered, but the box is editable, so its text can be something other than
    // "Nogova".
    ComboBox1 = make.combo("ComboBox1", { qs("Nogova") }, "Nogova");
    ComboBox2 = make.combo("ComboBox2", townItems(), "Lipany");
    // Three numbers separated by commas. The text is set independently of the town above: changing
    // the start town there does not change it.
    Edit2 = make.edit("Edit2", "10836,127,3123");
    Button14 = make.button("Button14", "Positions");
    ComboBox3 = make.combo("ComboBox3",
        { qs("None"), qs("Seagull"), qs("Instant"), qs("Base"), qs("Group"), qs("Side") }, "Seagull");
    // The list only offers 1 to 9, and ComboBox6 below 1 to 5; other text can be typed. A group
    // size or objectives text that is not an integer makes appendMissionSqm throw ConvertError, so
    // callers must expect that.
    ComboBox5 = make.combo("ComboBox5", numbers(1, 9), "1");
    ComboBox7 = make.combo("ComboBox7", { qs("West"), qs("East") }, "West");
    ComboBox6 = make.combo("ComboBox6", numbers(1, 5), "1");
    randomstarton = make.check("randomstarton", "Random Start", false);
    CheckBox6 = make.check("CheckBox6", "Respawn", false);
    CheckBox7 = make.check("CheckBox7", "Debriefing", false);
    CheckBox3 = make.check("CheckBox3", "Map", true);
    CheckBox2 = make.check("CheckBox2", "Compass", true);
    CheckBox1 = make.check("CheckBox1", "GPS", false);
    CheckBox4 = make.check("CheckBox4", "Watch", false);
    CheckBox5 = make.check("CheckBox5", "Notepad", true);
    // Ticked at the start, and buildAll writes the enemy script only when enemyon is set.
    enemyon = make.check("enemyon", "ENEMIE", true);
    giveammoon = make.check("giveammoon", "Ammo", false);
    CheckBox11 = make.check("CheckBox11", "Crates", false);
    caron = make.check("caron", "Car", false);
    truckon = make.check("truckon", "LKW", true);
    bmpon = make.check("bmpon", "Bmp", false);
    panzeron = make.check("panzeron", "Tank", false);
    helicopteron = make.check("helicopteron", "Helicopter", false);
    CheckBox12 = make.check("CheckBox12", "Flags", false);
    // The list is empty, so "BAS" exists only as the edit text.
    ComboBox4 = make.combo("ComboBox4", {}, "BAS");
    // Disabling stops the user, not the code: the box still reads as unticked and ComboBox4 still
    // returns "BAS".
    CheckBox12->setEnabled(false);
    ComboBox4->setEnabled(false);
}

void TMissionCreate::createEnemyInputs(const ControlMaker& make)
{
    // BUILD takes enemyposition from this town.
    ComboBox8 = make.combo("ComboBox8", townItems(), "Modrova");
    Edit4 = make.edit("Edit4", "1768,40,9566");
    // The list ends at 5, but larger counts can be typed. enemyScriptLines accepts them up to
    // kMaxEnemyCount: 1000 passes, 1001 throws ConvertError.
    enemycount = make.combo("enemycount", numbers(1, 5), "1");
    attackson = make.check("attackson", "Attacks", false);
    CheckBox17 = make.check("CheckBox17", "AT Soldier", false);
    CheckBox8 = make.check("CheckBox8", "MG Soldier", false);
    CheckBox9 = make.check("CheckBox9", "LAW Soldier", false);
    CheckBox10 = make.check("CheckBox10", "Grenadier", false);
    CheckBox14 = make.check("CheckBox14", "Medic", false);
    CheckBox15 = make.check("CheckBox15", "OPS", false);
    CheckBox13 = make.check("CheckBox13", "Sniper", false);
    CheckBox16 = make.check("CheckBox16", "M16", true);
    CheckBox19 = make.check("CheckBox19", "BMP", false);
    CheckBox18 = make.check("CheckBox18", "Tank", false);
    CheckBox20 = make.check("CheckBox20", "BMP2", false);
    CheckBox21 = make.check("CheckBox21", "Helicop.", false);
    CheckBox22 = make.check("CheckBox22", "Random", false);
    // These five start unticked and greyed out, so a user cannot tick them unless code enables
    // them first.
    for (QCheckBox* box : { CheckBox19, CheckBox18, CheckBox20, CheckBox21, CheckBox22 })
        box->setEnabled(false);
    // Runs the enemy script alone; the whole set of mission files belongs to Button20,
    // "Build-All".
    Button8 = make.button("Button8", "BUILD");
}

// The buffer, the lists and the editing buttons.
void TMissionCreate::createEditingControls(const ControlMaker& make)
{
    // The maker has no helper for this type, so the parent is passed by hand.
    memo1 = ControlMaker::named(new QPlainTextEdit(make.parent), "memo1");
    // One row on screen is one line of the file; wrapping would make a long script line look like
    // several.
    memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Leads of blanks and tabs are part of the files: a fixed font shows them as they are.
    memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A bar that is always there keeps the text width the same for short and long buffers.
    memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Edit1 = make.edit("Edit1", "filename");
    Button15 = make.button("Button15", "Save");
    weaponbox = make.list("weaponbox");
    Button2 = make.button("Button2", "load");
    // A plain edit without a validator, like ammocount below: whoever reads it must cope with text
    // that is not a number.
    weaponcount = make.edit("weaponcount", "3");
    ammobox = make.list("ammobox");
    Button19 = make.button("Button19", "load");
    ammocount = make.edit("ammocount", "20");
    ListBox1 = make.list("ListBox1");
    // ListBox1 is not sorted, so a row number here is also the index of the entry in
    // snippetEntries().
    for (const std::string& entry : missiongen::snippetEntries())
        ListBox1->addItem(platform::toQt(entry));
    Button1 = make.button("Button1", "Edit");
    Button7 = make.button("Button7", "Unit Script");
    Button6 = make.button("Button6", "Crate Script");
    Button17 = make.button("Button17", "Vehicle Script");
    Button17->setEnabled(false);
    FileListBox1 = make.list("FileListBox1");
    // Items are sorted as they are added, so a row number does not tell the order in which files
    // were added. Identify a file by its text.
    FileListBox1->setSortingEnabled(true);
    DirectoryListBox1 = make.list("DirectoryListBox1");
    Button3 = make.button("Button3", "delete");
    Button20 = make.button("Button20", "Build-All");
    Button18 = make.button("Button18", "Copy ");
}

// Inputs on the left, the buffer in the middle, the lists on the right.
void TMissionCreate::layOutControls(const ControlMaker& make)
{
    QWidget* central = make.parent;
    auto* mission = ControlMaker::named(new QGroupBox(qs("Mission"), central), "GroupBox1");
    // Adding a control to this grid moves it from central to the group box, because a layout gives
    // its widgets the parent it is installed on. Code that looks for a control by name must
    // therefore search below central, not just among its direct children.
    auto* mg = new QGridLayout(mission);
    // The last control of each grid row carries the row++. For the first row, Label1 goes to row
    // 0, missionsname also to row 0, and then row is 1. Moving the ++ to an earlier control would
    // push the rest of that row one line down.
    int row = 0;
    mg->addWidget(make.label("Label1", "Name"), row, 0);
    // The last three arguments are column 1, a height of one row and a width of three columns, so
    // the edit fills columns 1 to 3.
    mg->addWidget(missionsname, row++, 1, 1, 3);
    mg->addWidget(make.label("Label2", "Title"), row, 0);
    mg->addWidget(Edit3, row++, 1, 1, 3);
    mg->addWidget(make.label("Label4", "Island"), row, 0);
    mg->addWidget(ComboBox1, row++, 1, 1, 3);
    mg->addWidget(make.label("Label5", "Start"), row, 0);
    mg->addWidget(ComboBox2, row, 1);
    mg->addWidget(Edit2, row, 2);
    mg->addWidget(Button14, row++, 3);
    mg->addWidget(make.label("Label6", "Respawn type"), row, 0);
    mg->addWidget(ComboBox3, row++, 1);
    mg->addWidget(make.label("Label7", "Player"), row, 0);
    mg->addWidget(ComboBox5, row, 1);
    mg->addWidget(make.label("Label8", "Side"), row, 2);
    mg->addWidget(ComboBox7, row++, 3);
    mg->addWidget(make.label("Label9", "Objectives"), row, 0);
    mg->addWidget(ComboBox6, row, 1);
    // Spans columns 2 and 3, which completes the four columns of this row.
    mg->addWidget(randomstarton, row++, 2, 1, 2);
    mg->addWidget(CheckBox6, row, 0);
    mg->addWidget(CheckBox7, row++, 1);
    mg->addWidget(CheckBox3, row, 0);
    mg->addWidget(CheckBox2, row, 1);
    mg->addWidget(CheckBox1, row, 2);
    mg->addWidget(CheckBox4, row++, 3);
    mg->addWidget(CheckBox5, row, 0);
    mg->addWidget(enemyon, row, 1);
    mg->addWidget(giveammoon, row, 2);
    mg->addWidget(CheckBox11, row++, 3);
    mg->addWidget(caron, row, 0);
    mg->addWidget(truckon, row, 1);
    mg->addWidget(bmpon, row, 2);
    mg->addWidget(panzeron, row++, 3);
    mg->addWidget(helicopteron, row, 0);
    mg->addWidget(CheckBox12, row, 1);
    mg->addWidget(ComboBox4, row++, 2);

    auto* enemy = ControlMaker::named(new QGroupBox(qs("Enemy"), central), "GroupBox2");
    auto* eg = new QGridLayout(enemy);
    // The mission grid leaves row at 12; the enemy grid counts from 0 again.
    row = 0;
    eg->addWidget(make.label("Label10", "Town"), row, 0);
    eg->addWidget(ComboBox8, row, 1);
    eg->addWidget(Edit4, row++, 2, 1, 2);
    eg->addWidget(make.label("Label11", "Enemys *"), row, 0);
    eg->addWidget(enemycount, row, 1);
    eg->addWidget(attackson, row++, 2);
    eg->addWidget(CheckBox17, row, 0);
    eg->addWidget(CheckBox8, row, 1);
    eg->addWidget(CheckBox9, row, 2);
    eg->addWidget(CheckBox10, row++, 3);
    eg->addWidget(CheckBox14, row, 0);
    eg->addWidget(CheckBox15, row, 1);
    eg->addWidget(CheckBox13, row, 2);
    eg->addWidget(CheckBox16, row++, 3);
    eg->addWidget(CheckBox19, row, 0);
    eg->addWidget(CheckBox18, row, 1);
    eg->addWidget(CheckBox20, row, 2);
    eg->addWidget(CheckBox21, row++, 3);
    eg->addWidget(CheckBox22, row, 0);
    eg->addWidget(Button8, row++, 3);

    // Created without a parent: the column layouts get their owner when they are added to columns
    // at the end.
    auto* left = new QVBoxLayout;
    left->addWidget(mission);
    left->addWidget(enemy);
    auto* actions = new QHBoxLayout;
    actions->addWidget(Button20);
    actions->addWidget(Button18);
    left->addLayout(actions);
    // Takes up the spare height, so the groups and buttons stay together at the top.
    left->addStretch(1);

    auto* middle = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    // The stretch of 1 gives the spare width to the name box, while Save keeps its own size.
    nameRow->addWidget(Edit1, 1);
    nameRow->addWidget(Button15);
    middle->addLayout(nameRow);
    // With the stretch here and none on ListBox1, extra window height goes to the buffer.
    middle->addWidget(memo1, 1);
    auto* scripts = new QHBoxLayout;
    scripts->addWidget(Button1);
    scripts->addWidget(Button7);
    scripts->addWidget(Button6);
    scripts->addWidget(Button17);
    middle->addLayout(scripts);
    middle->addWidget(ListBox1);

    // Rows are written out here: weapons in 0 and 1, ammo in 2 and 3, files in 4 to 6. A block
    // inserted between them means renumbering all rows below it.
    auto* right = new QGridLayout;
    right->addWidget(make.label("Label12", "Weapons"), 0, 0);
    right->addWidget(weaponcount, 0, 1);
    right->addWidget(Button2, 0, 2);
    right->addWidget(weaponbox, 1, 0, 1, 3);
    right->addWidget(make.label("Label13", "Ammo"), 2, 0);
    right->addWidget(ammocount, 2, 1);
    right->addWidget(Button19, 2, 2);
    right->addWidget(ammobox, 3, 0, 1, 3);
    right->addWidget(make.label("Label14", "Mission files"), 4, 0, 1, 2);
    right->addWidget(Button3, 4, 2);
    right->addWidget(FileListBox1, 5, 0, 1, 3);
    right->addWidget(DirectoryListBox1, 6, 0, 1, 3);

    // Passing central installs this as its layout, and the addLayout calls hand over the three
    // columns. Only the middle one has a stretch, so widening the window widens the buffer.
    auto* columns = new QHBoxLayout(central);
    columns->addLayout(left);
    columns->addLayout(middle, 1);
    columns->addLayout(right);
}

void TMissionCreate::buildMenu()
{
    // menuBar() creates the bar on the first call, and the window owns it.
    QMenuBar* bar = menuBar();
    bar->setObjectName(qs("MainMenu1"));
    // The menu owns the action; the returned pointer is kept in a member so that other code can
    // reach it.
    auto item = [](QMenu* menu, const char* name, const char* caption) {
        QAction* action = menu->addAction(qs(caption));
        action->setObjectName(qs(name));
        return action;
    };
    // The parent is auto because it may be the bar or another menu: File1 hangs on the bar,
    // SCRIPT1 on Create1. A parent menu must therefore be built before its submenu.
    auto menu = [](auto* parent, const char* name, const char* caption) {
        QMenu* m = parent->addMenu(qs(caption));
        m->setObjectName(qs(name));
        // A menu and the entry that opens it are two objects. The suffix keeps their names apart:
        // "File1" is the menu, "File1Action" its entry.
        m->menuAction()->setObjectName(qs(name) + qs("Action"));
        return m;
    };

    File1 = menu(bar, "File1", "File..");
    Save1 = item(File1, "Save1", "Save");

    Create1 = menu(bar, "Create1", "Create...");
    SCRIPT1 = menu(Create1, "SCRIPT1", "SCRIPT...");
    // The same operation as Button7, as CrtaeScript1 below is that of Button6; both put a template
    // into the buffer without saving it.
    NEWScript1 = item(SCRIPT1, "NEWScript1", "(Unit Script)");
    CrtaeScript1 = item(SCRIPT1, "CrtaeScript1", "(Crate Script)");
    missionsqm1 = item(Create1, "missionsqm1", "mission.sqm");
    initsqs1 = item(Create1, "initsqs1", "init.sqs");
    descriptionext1 = item(Create1, "descriptionext1", "description.ext");

    Script1 = menu(bar, "Script1", "(Script)");
    EjectScript1 = item(Script1, "EjectScript1", "Eject Script");
    Getpos1 = item(Script1, "Getpos1", "Getpos");
    Random1 = item(Script1, "Random1", "Random");

    // An ordinary action with a text of dashes, not a Qt separator. It and Build1 sit directly on
    // the bar, which is why they do not go through item(), which takes a QMenu.
    N1 = bar->addAction(qs("---"));
    N1->setObjectName(qs("N1"));
    Build1 = bar->addAction(qs("[!Build!]"));
    Build1->setObjectName(qs("Build1"));

    Copytogamefolder1 = menu(bar, "Copytogamefolder1", "Copy...");
    // The doubled backslashes are C++ escapes; the menu shows single ones.
    togamefolder1 = item(Copytogamefolder1, "togamefolder1", "to user\\missions\\...");
}
