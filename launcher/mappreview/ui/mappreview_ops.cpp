// SPDX-License-Identifier: GPL-3.0-or-later
// The map preview: the picture of the watched server's mission, the colour of its label, the
// list of missions without a picture, and the double clicks that open the picture.
#include "launcher/tzarn_start.h"

#include "launcher/mappreview/mappreview_logic.h"
#include "launcher/monitor/status_query.h"
#include "platform/process.h"

#include <QFile>
#include <QFrame>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

void colour(QLabel* label, const QColor& c)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
}

const QColor kGreen(0, 128, 0);
const QColor kMaroon(128, 0, 0);

bool isFile(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The panel's own caption, under the picture: seen while no picture covers it.
void setPanelCaption(QFrame* panel, QLabel* picture, const QString& caption)
{
    auto* label = panel->findChild<QLabel*>(QStringLiteral("Panel1Caption"), Qt::FindDirectChildrenOnly);
    if (!label) {
        label = new QLabel(panel);
        label->setObjectName(QStringLiteral("Panel1Caption"));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(panel->contentsRect());
        label->show();
        label->stackUnder(picture);
    }
    label->setText(caption);
}

// Loads a picture as JPEG, whatever the content; false keeps the previous picture.
bool loadJpeg(QLabel* picture, const fs::path& file)
{
    QImageReader reader(QFile::decodeName(file.c_str()), "jpeg");
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    picture->setPixmap(QPixmap::fromImage(image));
    return true;
}

// Shows the picture of the watched server's mission (its file name ending in extension) unless it
// is the one shown, and colours the mission's name green; without a picture, the name turns
// maroon, the picture is cleared and, with listMissing, the name is added to missing.txt
// (unless a control character in it would break the line).
// Returns whether the picture is there.
bool showMissionPicture(TZARN_START& w, std::string_view extension, bool listMissing)
{
    auto& s = w.state();
    TZARN_START::setText(w.mapname, s.statusfields[monitor::field::mission]);
    const std::string name = TZARN_START::text(w.mapname);
    const std::optional<std::string> file = mappreview::picturePath(w.startDir(), name, extension);
    const fs::path picture = file ? w.native(*file) : fs::path();
    if (file && isFile(picture)) {
        if (name != s.previewmapname) {
            loadJpeg(w.Image3, picture); // a picture that does not load is not tried again
            s.previewmapname = name;
        }
        colour(w.mapname, kGreen);
        return true;
    }
    colour(w.mapname, kMaroon);
    if (listMissing && !mappreview::hasControlCharacter(name))
        mappreview::appendLine(w.native(w.startDir() + "\\missing.txt"), name);
    w.Image3->clear();
    s.previewmapname.clear();
    return false;
}

} // namespace

void TZARN_START::UpdateMapPreview()
{
    if (showMissionPicture(*this, ".jpg", true) && !state_.previewmapname.empty())
        setPanelCaption(Panel1, Image3, QStringLiteral("Doubleclick to view"));
}

void TZARN_START::UpdateMapPreviewOnSelect()
{
    showMissionPicture(*this, ".JPG", false);
    Image3->show();
    Image3->raise();
}

namespace {

// Opens a picture of the briefings folder in the system's viewer; a name that names no file, or
// a picture that is not there, opens nothing and reports nothing.
void openPicture(TZARN_START& w, const std::string& mission)
{
    const std::optional<std::string> file = mappreview::picturePath(w.startDir(), mission, ".jpg");
    if (!file || !isFile(w.native(*file)))
        return;
    w.services().programs->shellExecute("open", *file, "", "", platform::SW_SHOWNORMAL);
}

} // namespace

void TZARN_START::mapnameDblClick() { openPicture(*this, mappreview::withoutFirstColon(text(mapname))); }

void TZARN_START::Image3DblClick() { openPicture(*this, text(mapname)); }
