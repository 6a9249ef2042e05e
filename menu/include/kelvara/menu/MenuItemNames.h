// The names of the shared menu bar's entries, each typed here once: the bar
// is built from them, handlers are registered and items enabled under them,
// and the tests look the entries up by them. A name is the entry's key, not
// its caption (the captions are in Menu.cpp).
#pragma once

namespace kelvara::MenuItemNames {

// The top-level menus, in bar order; only File, Edit and Window have a caption.
inline constexpr char kUntitledMenu3[] = "UntitledMenu3";
inline constexpr char kUntitledMenu2[] = "UntitledMenu2";  // File
inline constexpr char kUntitledMenu0[] = "UntitledMenu0";  // Edit
inline constexpr char kWindowMenu[] = "WindowMenu";
inline constexpr char kUntitledMenu4[] = "UntitledMenu4";

// File.
inline constexpr char kFileQuit[] = "FileQuit";
inline constexpr char kUntitledMenu8[] = "UntitledMenu8";

// Edit.
inline constexpr char kEditUndo[] = "EditUndo";
inline constexpr char kUntitledMenu1[] = "UntitledMenu1";  // the separator
inline constexpr char kEditCut[] = "EditCut";
inline constexpr char kEditCopy[] = "EditCopy";
inline constexpr char kEditPaste[] = "EditPaste";
inline constexpr char kEditClear[] = "EditClear";
inline constexpr char kUntitledMenu7[] = "UntitledMenu7";

// Window.
inline constexpr char kControlMenuItem[] = "ControlMenuItem";
inline constexpr char kDescriptionMenuItem[] = "DescriptionMenuItem";
inline constexpr char kAboutMenuItem[] = "AboutMenuItem";
inline constexpr char kUntitledMenu6[] = "UntitledMenu6";
inline constexpr char kAboutKelvara[] = "AboutKelvara";
inline constexpr char kUntitledMenu5[] = "UntitledMenu5";
inline constexpr char kIntervalsMenuItem[] = "IntervalsMenuItem";
inline constexpr char kPostTestMenuItem[] = "PostTestMenuItem";

// Commands that are registered like menu handlers but have no entry in the
// bar, so the bar never offers them: the description window's print command
// (offered with Ctrl+P and in its help text's context menu).
inline constexpr char kPrint[] = "Print";
inline constexpr const char* kCommandsWithoutItem[] = {kPrint};

}  // namespace kelvara::MenuItemNames
