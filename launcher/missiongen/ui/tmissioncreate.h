// SPDX-License-Identifier: GPL-3.0-or-later
// The mission generator window: the inputs of an attack mission on Nogova, an editor buffer with
// its name box, the lists that feed it, the mission work folder and the copy into the game.
#pragma once

#include "launcher/missiongen/missioninputs.h"
#include "launcher/missiongen/random.h"
#include "launcher/missiongen/writers.h"
#include "platform/services.h"

#include <QMainWindow>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;

class TMissionCreate : public QMainWindow {
    Q_OBJECT

public:
    explicit TMissionCreate(const platform::Services& services, QWidget* parent = nullptr);
    ~TMissionCreate() override;

    // What the launcher's "New Mission" does before showing the window: Startdir2, both list
    // loaders, Label3 and the caption (<gamefolder>\users\<playername>\missions\), then the
    // folder list on <startdir>\txt\mission. When ammo.txt cannot be opened the error is
    // reported here and the remaining steps are skipped, as an error ends that opening.
    void prepare(const std::string& startdir, const std::string& gamefolder, const std::string& playername);

    // Generator state that is not a control.
    std::uint8_t scriptkind() const { return scriptkind_; }
    missiongen::Position enemyposition() const { return enemyposition_; }
    // The folder that the file list shows.
    const std::filesystem::path& folder() const { return folder_; }

    // The operations. They throw the platform's errors; the controls' signals run them through
    // the event boundary, which reports the error in a message box.
    void Button4Click(); // "Load Weapons"
    void Button5Click(); // "Load Ammunition"
    void Button2Click(); // weapon "load"
    void Button19Click(); // ammunition "load"
    void weaponboxDblClick();
    void ammoboxDblClick();
    void ListBox1DblClick();
    void Button1Click(); // "Edit"
    void Button15Click(); // "Save"
    void FileListBox1DblClick();
    void Button3Click(); // "delete"
    void Button14Click(); // "Positions"
    void ComboBox2Change();
    void ComboBox8Change();
    void Button18Click(); // "Copy "
    void Copytogamefolder1Click();
    void Button20Click(); // "Build-All"
    void Button8Click(); // "BUILD"
    void Button16Click(); // "Create Init.sqs"
    void initsqs1Click();
    void Button7Click(); // "Unit Script"
    void Button6Click(); // "Crate Script"
    void EjectScript1Click();
    void Getpos1Click();
    void Random1Click();
    void Button11Click(); // "Create Description.ext"
    void Button12Click(); // "Create Briefing.html"
    void Button13Click(); // "Create Overview.html"

    // The shell copy of a folder onto a destination folder; a failure is shown as the shell
    // shows it, and the result says whether everything arrived.
    bool ShellCopy(const std::string& source, const std::string& destination, bool renameOnCollision);

    // Points the folder list and the file list at a folder (a path text); refreshFileList
    // re-reads the files of folder().
    void setDirectory(const std::string& folder);
    void refreshFileList();

private:
    // buildControls() in parts, each making its group of controls with a ControlMaker.
    struct ControlMaker;
    void buildControls();
    void createHiddenControls(const ControlMaker& make);
    void createMissionInputs(const ControlMaker& make);
    void createEnemyInputs(const ControlMaker& make);
    void createEditingControls(const ControlMaker& make);
    void layOutControls(const ControlMaker& make);
    void buildMenu();
    void connectControls();

    template <class F> void onEvent(F&& operation);

    missiongen::MissionInputs inputs() const;
    missiongen::GeneratorState state() const;
    void applyState(const missiongen::GeneratorState& st);
    // Runs a writer on the form's state and shows what it left, whether it succeeded or not.
    template <class F> void runWriter(F&& writer);
    missiongen::SaveFn saver() const;

    void loadList(QListWidget* list, const std::string& file, bool reportOpenFailure, bool appendToBuffer);
    void insertEquipment(QListWidget* list, const char* cargoLead, const char* unitLead, QLineEdit* count);
    std::string selectedEntry(const QListWidget* list) const;
    std::string startdir2() const;
    std::string label3() const;
    void copyIntoGame();
    void refreshDirectoryList();
    void showFolder(const std::filesystem::path& folder);

    platform::Services services_;
    std::unique_ptr<missiongen::Random> random_;
    std::uint8_t scriptkind_ = 0;
    missiongen::Position enemyposition_;
    std::filesystem::path folder_;

    // Controls, named as their objectName; tests find them by that name.
    QLabel* Startdir2 = nullptr;
    QLabel* Label3 = nullptr;

    QLineEdit* missionsname = nullptr;
    QLineEdit* Edit3 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button14 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QComboBox* ComboBox5 = nullptr;
    QComboBox* ComboBox7 = nullptr;
    QComboBox* ComboBox6 = nullptr;
    QCheckBox* randomstarton = nullptr;
    QCheckBox* CheckBox6 = nullptr;
    QCheckBox* CheckBox7 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QCheckBox* enemyon = nullptr;
    QCheckBox* giveammoon = nullptr;
    QCheckBox* CheckBox11 = nullptr;
    QCheckBox* caron = nullptr;
    QCheckBox* truckon = nullptr;
    QCheckBox* bmpon = nullptr;
    QCheckBox* panzeron = nullptr;
    QCheckBox* helicopteron = nullptr;
    QCheckBox* CheckBox12 = nullptr;
    QComboBox* ComboBox4 = nullptr;

    QComboBox* ComboBox8 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QComboBox* enemycount = nullptr;
    QCheckBox* attackson = nullptr;
    QCheckBox* CheckBox17 = nullptr;
    QCheckBox* CheckBox8 = nullptr;
    QCheckBox* CheckBox9 = nullptr;
    QCheckBox* CheckBox10 = nullptr;
    QCheckBox* CheckBox14 = nullptr;
    QCheckBox* CheckBox15 = nullptr;
    QCheckBox* CheckBox13 = nullptr;
    QCheckBox* CheckBox16 = nullptr;
    QCheckBox* CheckBox19 = nullptr;
    QCheckBox* CheckBox18 = nullptr;
    QCheckBox* CheckBox20 = nullptr;
    QCheckBox* CheckBox21 = nullptr;
    QCheckBox* CheckBox22 = nullptr;
    QPushButton* Button8 = nullptr;

    QPlainTextEdit* memo1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button15 = nullptr;
    QListWidget* weaponbox = nullptr;
    QPushButton* Button2 = nullptr;
    QLineEdit* weaponcount = nullptr;
    QListWidget* ammobox = nullptr;
    QPushButton* Button19 = nullptr;
    QLineEdit* ammocount = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button17 = nullptr;
    QListWidget* FileListBox1 = nullptr;
    QListWidget* DirectoryListBox1 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button20 = nullptr;
    QPushButton* Button18 = nullptr;

    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button16 = nullptr;
    QPushButton* Button11 = nullptr;
    QPushButton* Button12 = nullptr;
    QPushButton* Button13 = nullptr;

    QMenu* File1 = nullptr;
    QAction* Save1 = nullptr;
    QMenu* Create1 = nullptr;
    QMenu* SCRIPT1 = nullptr;
    QAction* NEWScript1 = nullptr;
    QAction* CrtaeScript1 = nullptr;
    QAction* missionsqm1 = nullptr;
    QAction* initsqs1 = nullptr;
    QAction* descriptionext1 = nullptr;
    QMenu* Script1 = nullptr;
    QAction* EjectScript1 = nullptr;
    QAction* Getpos1 = nullptr;
    QAction* Random1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Build1 = nullptr;
    QMenu* Copytogamefolder1 = nullptr;
    QAction* togamefolder1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
