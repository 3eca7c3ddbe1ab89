// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the favourite missions: opening the window, adding the running map,
// and arming auto-join by Timer2.
#include "launcher/tzarn_start.h"

#include "launcher/favourites/favourites_logic.h"
#include "launcher/favourites/ui/favourites_window.h"
#include "launcher/mappreview/mappreview_logic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>

#include <string>

Tmselect& TZARN_START::favouritesWindow()
{
    if (!mselect) {
        mselect = new Tmselect(*services_.messages, this);
        mselect->setWindowFlag(Qt::Window, true);
        mselect->hide();
        favouritesVisible = [this] { return mselect->isVisible(); };
        favouriteChoice = [this] { return mselect->choice(); };
        favouriteMissions = [this] { return mselect->favourites(); };
    }
    return *mselect;
}

void TZARN_START::Button14Click()
{
    Tmselect& w = favouritesWindow();
    const std::string sd = startDir();
    w.setKnownMaps(favourites::knownMaps(favourites::listBriefingPictures(native(sd + "\\txt\\briefings"))));
    w.loadFavourites(native(sd + "\\txt\\cfg\\mselected.dat"));
    setBox(autojoin, true);
    if (ended())
        return;
    SpinEdit1->setValue(1);
    w.show();
    w.raise();
    setText(w.Label2, std::to_string(w.ComboBox1->count()));
}

void TZARN_START::Button23Click() { Button14Click(); }

void TZARN_START::Addtofavorites1Click()
{
    Button14Click();
    if (ended())
        return;
    // The mission name comes from the server; one that would break the favourites file's lines
    // cannot be a known map anyway.
    const std::string mission = text(mapname);
    if (!mappreview::hasControlCharacter(mission))
        favouritesWindow().addFavourite(mission);
}

void TZARN_START::Timer2Timer()
{
    if (mselect && !mselect->choice().empty())
        Button15Click();
}

void TZARN_START::Button15Click()
{
    setBox(autojoin, true);
    Timer2->stop();
}
