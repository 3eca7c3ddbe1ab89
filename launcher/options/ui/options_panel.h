// SPDX-License-Identifier: GPL-3.0-or-later
// Saving and loading the options, the sound settings, the window position and the server list:
// the server box with its delete button, and the fields of the window the options file holds.
#pragma once

#include "launcher/options/options.h"
#include "platform/gui/valuefield.h"

#include <QObject>
#include <array>
#include <functional>
#include <string>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRect;
class QSpinBox;
class QTimer;
class QWidget;

namespace platform {
class EventEntry;
struct Services;
} // namespace platform

namespace launcher::options {

class OptionsPanel : public QObject {
public:
    // The window's fields the options file holds, in the file's order where it has one.
    struct Fields {
        std::array<QCheckBox*, launcher::FlagCount> flags {};
        QSpinBox* threshold = nullptr;
        QCheckBox* autojoin = nullptr;
        QLabel* anzahl = nullptr;
        platform::ValueField* path = nullptr;
        platform::ValueField* exefile = nullptr;
        platform::ValueField* modstring = nullptr;
        platform::ValueField* cmd = nullptr;
        platform::ValueField* mods = nullptr;
        platform::ValueField* port = nullptr;
        platform::ValueField* configfile = nullptr;
        QLineEdit* password = nullptr;
        QComboBox* game = nullptr;
        QPushButton* expand = nullptr; // its caption tells the layout
        QCheckBox* savewindowposition = nullptr;
        QCheckBox* pcspeakeron = nullptr;
        QListWidget* modList = nullptr; // its marks go to their own file
        QLabel* host = nullptr;
        QLabel* mission = nullptr;
    };
    // What the options need from the rest of the launcher.
    struct Needs {
        std::function<std::string()> startDir;
        std::function<void(QAbstractButton*, bool)> setBox; // runs the box's action on a change
        std::function<void()> switchLayout; // the expanded layout saved
        std::function<void()> serverTyped; // a server entered: the mods and arguments anew
        std::function<void()> serverPicked; // an entry picked from the list
    };

    // window: the one whose place the options keep; state: the options' values, kept with the
    // launcher's program-wide values.
    OptionsPanel(QWidget* window, const platform::Services& services, platform::EventEntry& events,
        launcher::OptionsState& state, Needs needs);

    // The server box and its delete button at the places the layout gives.
    QComboBox* buildServerBox(QWidget* form, const QRect& place);
    QPushButton* buildDeleteButton(QWidget* form, const QRect& place);
    QCheckBox* buildPlaceBox(QWidget* form, const QRect& place); // savewindowposition
    QCheckBox* buildSpeakerBox(QWidget* form, const QRect& place); // pcspeakeron
    QTimer* placeTimer() const { return place_; }
    void setFields(const Fields& fields) { fields_ = fields; }

    void save(); // Speichern
    void load(); // Laden
    void restorePlace(); // the window's saved place, once it is shown
    void loadServerList();
    void serverKeyPress(char& key); // key set to 0: the key is dropped
    void deleteServer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    const platform::Services& services_;
    platform::EventEntry& events_;
    launcher::OptionsState& state_;
    Needs needs_;
    Fields fields_;
    QComboBox* serverip_ = nullptr;
    QTimer* place_ = nullptr;
    // The server entry picked from the list, while the box text is still the one the pick gave;
    // -1 otherwise. The box's own current index is no choice: it becomes 0 on the first added
    // entry without anybody picking it.
    int pickedServer_ = -1;
};

} // namespace launcher::options
