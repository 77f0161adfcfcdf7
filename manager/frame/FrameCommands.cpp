/*
 * Holds the frame's fixed command data and answers questions about it. A static table maps command
 * ids to language-file keys, and the menu specs arrange those ids into the File, View and Help
 * menus and the tray menu. StateOf and CommandShortcuts answer for one id at a time, StateOf from
 * a FrameState snapshot the caller passes in. The table and menus are built once on first use and
 * returned by reference, so pointers from FindCommand stay valid for the whole run. Texts are not
 * cached here: CommandText looks the key up again on every call, so a language switch shows on the
 * next ask.
 */
#include "manager/frame/FrameCommands.h"

#include "common/LanguageText.h"

namespace talvo::frame {

namespace {

// Brace order follows MenuItem's fields (kind, id, titleKey, items): a command item has no title
// and no children, and a separator carries id 0.
MenuItem Cmd(int id) { return MenuItem{MenuItem::Command, id, {}, {}}; }
MenuItem Sep() { return MenuItem{MenuItem::Separator, 0, {}, {}}; }
// A popup has no id of its own; its title comes from the key and its children are moved in.
MenuItem Pop(const char* key, std::vector<MenuItem> items) {
    return MenuItem{MenuItem::Popup, 0, key, std::move(items)};
}

}  // namespace

const std::vector<CommandInfo>& CommandTable() {
    // A function-local static is built on the first call only, and C++11 makes that initialisation
    // thread-safe, so every caller sees one vector at a fixed address. The look commands are
    // written as 221 to 229 to match kCmdLookFirst and kCmdLookLast. The language ids 181 to 211
    // have no entry.
    static const std::vector<CommandInfo> table = {
        {kCmdFileClose, "ID_FILE_FILECLOSE", TextPart::Whole},
        {kCmdFileNew, "ID_FILE_FILENEW", TextPart::Whole},
        {kCmdFileOpen, "ID_FILE_FILEOPEN", TextPart::Whole},
        {kCmdFileSaveAs, "ID_FILE_FILESAVEAS", TextPart::Whole},
        {kCmdInetSetting, "ID_FILE_INETSETTING", TextPart::Whole},
        {kCmdInetNew, "ID_FILE_INETNEW", TextPart::Whole},
        {kCmdInetOpen, "ID_FILE_INETOPEN", TextPart::Whole},
        {kCmdInetSaveAs, "ID_FILE_INETSAVEAS", TextPart::Whole},
        {kCmdInetDelete, "ID_FILE_INETDELETE", TextPart::Whole},
        {kCmdLogOpenPath, "ID_FILE_LOGOPENPATH", TextPart::Whole},
        {kCmdAppOptions, "ID_FILE_APPOPTIONS", TextPart::Whole},
        {kCmdAppExit, "ID_APP_EXIT", TextPart::Whole},
        {kCmdViewError, "ID_VIEW_ERROR", TextPart::BeforeLastBreak},
        {kCmdViewLog, "ID_VIEW_LOG", TextPart::BeforeLastBreak},
        {kCmdViewStatusBar, "ID_VIEW_STATUSBAR", TextPart::BeforeLastBreak},
        {221, "ID_VIEW_APPLOOK_WIN_2000", TextPart::Whole},
        {222, "ID_VIEW_APPLOOK_OFF_XP", TextPart::Whole},
        {223, "ID_VIEW_APPLOOK_WIN_XP", TextPart::Whole},
        {224, "ID_VIEW_APPLOOK_OFF_2003", TextPart::Whole},
        {225, "ID_VIEW_APPLOOK_VS_2005", TextPart::Whole},
        {226, "ID_VIEW_APPLOOK_OFF_2007_BLUE", TextPart::Whole},
        {227, "ID_VIEW_APPLOOK_OFF_2007_BLACK", TextPart::Whole},
        {228, "ID_VIEW_APPLOOK_OFF_2007_SILVER", TextPart::Whole},
        {229, "ID_VIEW_APPLOOK_OFF_2007_AQUA", TextPart::Whole},
        {kCmdAppAbout, "ID_APP_ABOUT", TextPart::Whole},
        {kCmdShowWindow, "IDM_TRAY_SHOWWINDOW", TextPart::Whole},
        {kCmdNewTab, "IDM_VIEWLIST_NEWMODEL", TextPart::Whole},
    };
    return table;
}

// Linear scan over the table, where the first entry with the id wins; ids without an entry, such
// as every language command or an unknown number, give null.
const CommandInfo* FindCommand(int id) {
    for (const auto& info : CommandTable())
        if (info.id == id) return &info;
    return nullptr;
}

std::string CommandText(int id) {
    const CommandInfo* info = FindCommand(id);
    // Unknown ids and language ids give an empty string, which the caller reads as keeping the
    // built-in text.
    if (!info) return {};
    // Only the three pane commands use BeforeLastBreak: a text such as "Error pane\nError" yields
    // "Error pane" for the menu.
    return info->part == TextPart::BeforeLastBreak ? TextBeforeLastBreak(info->textKey) : LoadText(info->textKey);
}

CommandState StateOf(int id, const FrameState& s) {
    // Starts as enabled, unchecked and not radio, so every id not named below (close, new, open,
    // exit, options and the rest) stays enabled with no mark.
    CommandState out;
    switch (id) {
        case kCmdFileSaveAs:
        case kCmdNewTab:
            out.enabled = s.projectOpen;
            break;
        case kCmdInetNew:
        case kCmdInetOpen:
        case kCmdInetDelete:
            out.enabled = s.connected;
            break;
        case kCmdInetSaveAs:
            // Needs both flags: connected with no project is disabled, and so is a project with no
            // connection.
            out.enabled = s.connected && s.projectOpen;
            break;
        case kCmdViewError:
            out.checked = s.errorPaneVisible;
            break;
        case kCmdViewLog:
            out.checked = s.logPaneVisible;
            break;
        case kCmdViewStatusBar:
            out.checked = s.statusBarVisible;
            break;
        default:
            // Looks and languages share the radio rule: with lookId 226, only id 226 is checked
            // among 221 to 229. A lookId or languageId of 0 lies outside both ranges, so nothing
            // is marked.
            if (id >= kCmdLookFirst && id <= kCmdLookLast) {
                out.radio = true;
                out.checked = id == s.lookId;
            } else if (id >= kCmdLanguageFirst && id <= kCmdLanguageLast) {
                out.radio = true;
                out.checked = id == s.languageId;
            }
            break;
    }
    return out;
}

std::vector<std::string> CommandShortcuts(int id) {
    switch (id) {
        case kCmdFileNew:
            return {"Ctrl+N"};
        case kCmdFileOpen:
            return {"Ctrl+O"};
        case kCmdFileSaveAs:
            // Every edit is saved at once: the save keys save the project under another name.
            return {"Ctrl+S", "Ctrl+Shift+S"};
        default:
            // Every other command has no key; keys must stay unique across commands, which the
            // tests check over the whole table.
            return {};
    }
}

const std::vector<MenuSpec>& MainMenus() {
    // Inserting items ahead of the popups moves them, and the tests check their places. View's
    // indices 0 to 3 are the three pane commands and a separator. In the skin popup, 221, 222,
    // 223, a separator, 224, 225 and a separator come first. File's new-tab command sits at index
    // 5. The language popup holds one LanguageList item with id 0 in place of the language
    // commands.
    static const std::vector<MenuSpec> menus = {
        {"IDR_MAINFRM_MENU1",
         {Cmd(kCmdFileNew), Cmd(kCmdFileOpen), Cmd(kCmdFileSaveAs), Cmd(kCmdFileClose), Sep(), Cmd(kCmdNewTab), Sep(),
          Cmd(kCmdInetSetting), Cmd(kCmdInetNew), Cmd(kCmdInetOpen), Cmd(kCmdInetSaveAs), Cmd(kCmdInetDelete), Sep(),
          Cmd(kCmdLogOpenPath), Cmd(kCmdAppOptions), Sep(), Cmd(kCmdAppExit)}},
        // View: the skin sub-menu at position 4, the language sub-menu at position 6, and in
        // the skin sub-menu the Office 2007 colours at position 7.
        {"IDR_MAINFRM_MENU2",
         {Cmd(kCmdViewError), Cmd(kCmdViewLog), Cmd(kCmdViewStatusBar), Sep(),
          Pop("POPUP_SKIN",
              {Cmd(221), Cmd(222), Cmd(223), Sep(), Cmd(224), Cmd(225), Sep(),
               Pop("POPUP_OFFICESTYLE", {Cmd(226), Cmd(227), Cmd(228), Cmd(229)})}),
          Sep(), Pop("POPUP_LANG", {MenuItem{MenuItem::LanguageList, 0, {}, {}}})}},
        {"IDR_MAINFRM_MENU3", {Cmd(kCmdAppAbout)}},
    };
    return menus;
}

const MenuSpec& TrayMenu() {
    // The tray menu has an empty title key and puts show window first.
    static const MenuSpec tray = {"", {Cmd(kCmdShowWindow), Cmd(kCmdAppExit)}};
    return tray;
}

}  // namespace talvo::frame
