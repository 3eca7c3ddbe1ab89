// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/favourites/ui/favourites_window.h"

#include "launcher/favourites/favourites_logic.h"
#include "platform/gui/eventguard.h"
#include "platform/text.h"
#include "platform/textfile.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace {

// Builds the mission window and moves names between its widgets and the favourites file.
// setKnownMaps fills the combo box, and loadFavourites fills the list and remembers the path, so
// it has to run before the OK button can save. Picking a map appends the box's text to the list,
// and the list widget itself is the only copy of the favourites until they are written. User
// actions run through entry, which wraps them in platform::guarded.
template <class W> W* place(W* w, const char* name, int x, int y, int width, int height)
{
    w->setObjectName(QLatin1String(name));
    w->setGeometry(x, y, width, height);
    return w;
}

} // namespace

Tmselect::Tmselect(platform::MessageBoxes& messages, QWidget* parent)
    : QWidget(parent)
    , messages_(messages)
{
    setObjectName(QStringLiteral("mselect"));
    setWindowTitle(QStringLiteral("Mission selection"));
    setFixedSize(233, 271);
    if (parent)
        setFont(parent->font());

    Label1 = place(new QLabel(QStringLiteral("Select your favorite mission"), this), "Label1", 8, 8, 160, 13);
    Label2 = place(new QLabel(QStringLiteral("0"), this), "Label2", 192, 8, 33, 13);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Plain text stops Qt from interpreting a label's text as markup.
    for (QLabel* l : { Label1, Label2 })
        l->setTextFormat(Qt::PlainText);
    ComboBox1 = place(new QComboBox(this), "ComboBox1", 8, 24, 217, 21);
    ComboBox1->setEditable(true);
    // Typed text is never added to the known maps; it can only go to the favourites list.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMaxVisibleItems(30);
    ComboBox1->setEditText(QString());
    mselected = place(new QListWidget(this), "mselected", 8, 56, 217, 153);
    // With this policy Qt emits customContextMenuRequested, which opens PopupMenu1 below, instead
    // of handling the menu itself.
    mselected->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    delete1 = PopupMenu1->addAction(QStringLiteral("delete map"));
    delete1->setObjectName(QStringLiteral("delete1"));
    clearlist1 = PopupMenu1->addAction(QStringLiteral("clear list"));
    clearlist1->setObjectName(QStringLiteral("clearlist1"));
    selectedok
        = place(new QPushButton(QStringLiteral("OK. Save and wait..."), this), "selectedok", 8, 216, 137, 25);
    Button4 = place(new QPushButton(QStringLiteral("Close"), this), "Button4", 152, 216, 73, 25);
    for (QPushButton* b : { selectedok, Button4 })
        b->setAutoDefault(false);

    // Picking from the list; Enter in the text is taken on the box itself (see eventFilter), so
    // it appends once and never picks an entry on its own.
    connect(ComboBox1, &QComboBox::activated, this, [this] { entry(&Tmselect::ComboBox1Select); });
    // Qt picks the entry matching the text when the edit loses the focus, which would add a
    // favourite nobody chose.
    QObject::disconnect(ComboBox1->lineEdit(), &QLineEdit::editingFinished, ComboBox1, nullptr);
    ComboBox1->installEventFilter(this);
    // For a scrolling widget the position is relative to the viewport, so it is mapped from there
    // and not from the list's outer frame.
    connect(mselected, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { PopupMenu1->popup(mselected->viewport()->mapToGlobal(at)); });
    connect(delete1, &QAction::triggered, this, [this] { entry(&Tmselect::delete1Click); });
    connect(clearlist1, &QAction::triggered, this, [this] { entry(&Tmselect::clearlist1Click); });
    connect(selectedok, &QPushButton::clicked, this, [this] { entry(&Tmselect::selectedokClick); });
    connect(Button4, &QPushButton::clicked, this, [this] { entry(&Tmselect::Button4Click); });
}

void Tmselect::entry(void (Tmselect::*action)())
{
    // The member pointer lets one wrapper serve all the slots and the Enter key, with messages_
    // handed to the guard for reporting.
    platform::guarded(messages_, [this, action] { (this->*action)(); });
}

bool Tmselect::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ComboBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt reports the main key as Key_Return and the keypad's as Key_Enter. Returning true
        // keeps the press from reaching the box.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            entry(&Tmselect::ComboBox1Select);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Tmselect::setKnownMaps(const std::vector<std::string>& maps)
{
    ComboBox1->clear();
    for (const std::string& m : maps)
        ComboBox1->addItem(platform::toQt(m));
    // With no maps the text becomes empty, so choice() is empty too and the main window's
    // Timer2Timer does not arm auto-join.
    ComboBox1->setEditText(ComboBox1->count() > 0 ? ComboBox1->itemText(0) : QString());
}

void Tmselect::loadFavourites(const std::filesystem::path& file)
{
    // The path is kept even when the file cannot be read, since selectedokClick writes to it
    // later.
    file_ = file;
    mselected->clear();
    for (const std::string& f : favourites::readFavourites(file))
        addFavourite(f);
}

// Appends without looking for duplicates, and changes only the list, not the file.
void Tmselect::addFavourite(const std::string& map) { mselected->addItem(platform::toQt(map)); }

std::vector<std::string> Tmselect::favourites() const
{
    // Row order becomes line order in the file, so a reload shows the same sequence.
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(mselected->count()));
    for (int i = 0; i < mselected->count(); ++i)
        out.push_back(platform::fromQt(mselected->item(i)->text()));
    return out;
}

std::string Tmselect::choice() const { return platform::fromQt(ComboBox1->currentText()); }

void Tmselect::ComboBox1Select() { addFavourite(choice()); }

void Tmselect::delete1Click()
{
    const int row = mselected->currentRow();
    // A row can be current without being selected, and then nothing is deleted. takeItem hands the
    // item over to the caller, so it must be deleted here.
    if (row >= 0 && mselected->currentItem() && mselected->currentItem()->isSelected())
        delete mselected->takeItem(row);
}

// The saved file keeps its lines until OK is pressed.
void Tmselect::clearlist1Click() { mselected->clear(); }

void Tmselect::selectedokClick()
{
    // A failed save is reported and leaves the window open with the list, so nothing the user
    // chose is lost without notice.
    platform::writeLinesAtomic(file_, favourites());
    hide();
}

// Does not save. Changes stay in the hidden list until loadFavourites replaces them from the file.
void Tmselect::Button4Click() { hide(); }
