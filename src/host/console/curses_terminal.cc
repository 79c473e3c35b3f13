// The curses renderer: the 16 PC colours on the terminal's palette, code page 437 glyphs as
// wide characters, only changed rows sent and no more than about 60 drawings a second, keys
// decoded, a terminal too small asked to grow, the terminal given back on every way out.
#define NCURSES_WIDECHAR 1
#include "host/console/curses_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <thread>

#include "host/console/key_decoder.h"
#include "host/cp437.h"
#include "host/keys.h"
#include "host/posix/signals.h"
#include "host/posix/write_all.h"

namespace host {

static_assert(KEY_DOWN == curses_key::kDown && KEY_UP == curses_key::kUp);
static_assert(KEY_LEFT == curses_key::kLeft && KEY_RIGHT == curses_key::kRight);
static_assert(KEY_HOME == curses_key::kHome && KEY_END == curses_key::kEnd);
static_assert(KEY_BACKSPACE == curses_key::kBackspace && KEY_F0 == curses_key::kF0);
static_assert(KEY_DC == curses_key::kDelete && KEY_IC == curses_key::kInsert);
static_assert(KEY_NPAGE == curses_key::kPageDown && KEY_PPAGE == curses_key::kPageUp);
static_assert(KEY_ENTER == curses_key::kEnter && KEY_RESIZE == curses_key::kResize);

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kMinDrawInterval = std::chrono::milliseconds(16);
constexpr int kEscDelayMs = 25;
constexpr int kAltFollowMs = 10;  // a letter sent with its Esc comes at once
// How long a terminal asked for more rows or columns has to grow, and how often to look.
constexpr auto kGrowWait = std::chrono::seconds(2);
constexpr auto kGrowPoll = std::chrono::milliseconds(10);

// PC colour numbers in the terminal's order: PC 1 is blue, curses 1 is red.
constexpr std::array<short, 8> kCursesColor = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                               COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                               COLOR_YELLOW, COLOR_WHITE};

// Pair 0 cannot be changed, so light grey on black (the terminal's default colours, set so
// by assume_default_colors) takes it, and black on black takes that pair's place.
short PairNumber(int foreground, int background) {
  return static_cast<short>((foreground * 8 + background) ^ (7 * 8));
}

// What a terminal without the glyph shows for the box, shade and sign characters.
wchar_t AsciiStandIn(unsigned char byte) {
  if ((byte >= 0xB0 && byte <= 0xB2) || (byte >= 0xDB && byte <= 0xDF) || byte == 0xFE) return L'#';
  if (byte == 0xB3 || byte == 0xBA) return L'|';
  if (byte == 0xC4 || byte == 0xCD) return L'-';
  if (byte >= 0xB4 && byte <= 0xDA) return L'+';
  if (byte == 0xF3) return L'<';
  if (byte == 0xF2) return L'>';
  if (byte == 0xF9 || byte == 0xFA) return L'.';
  if (byte == 0 || byte == 0xFF) return L' ';
  return L'?';
}

/// A terminal capability as it is sent, without the padding marks ("$<5>") that only the
/// curses output routine honours; empty when the terminal has none.
std::string Capability(const char* name) {
  const char* text = tigetstr(const_cast<char*>(name));
  if (text == nullptr || text == reinterpret_cast<char*>(-1)) return {};
  std::string bytes;
  for (const char* c = text; *c != '\0'; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      if (const char* end = std::strchr(c, '>'); end != nullptr) {
        c = end;
        continue;
      }
    }
    bytes += *c;
  }
  return bytes;
}

/// Appends bytes to what a crash sends; nothing once no room is left for them all.
void AppendReset(CrashRestore& restore, std::string_view bytes) {
  if (bytes.size() > restore.reset.size() - restore.reset_size) return;
  bytes.copy(restore.reset.data() + restore.reset_size, bytes.size());
  restore.reset_size += bytes.size();
}

/// Writes bytes to the terminal past curses, once curses has sent all it holds; a terminal
/// that takes no more gets no more.
void WriteToTerminal(std::string_view bytes) {
  [[maybe_unused]] const bool written = WriteAll(STDOUT_FILENO, bytes);
}

class CursesRenderer : public Renderer {
 public:
  ~CursesRenderer() override { Leave(); }

  void Enter() override {
    if (active_) return;
    if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) {
      throw HostFailure{"TALLYGAP needs a terminal of at least 80 x 25 for its menu screen."};
    }
    static const bool locale_set = std::setlocale(LC_CTYPE, "") != nullptr;
    (void)locale_set;
    crash_restore_ = CrashRestore{};
    crash_restore_.fd = STDOUT_FILENO;
    crash_restore_.has_modes = tcgetattr(STDOUT_FILENO, &crash_restore_.modes) == 0;
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
      throw HostFailure{"TALLYGAP cannot drive this terminal: TERM is not set or not known."};
    }
    set_term(screen_);
    active_ = true;
    int rows = 0, columns = 0;
    getmaxyx(stdscr, rows, columns);
    try {
      CheckCursorAddressing();
      if (rows < kRows || columns < kColumns) AskForRoom(rows, columns);
      CheckSize(rows, columns);
    } catch (const HostFailure&) {
      Leave();
      throw;
    }
    cbreak();  // not raw: Ctrl-C still raises SIGINT, which ends the run cleanly
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    curs_set(0);
    set_escdelay(kEscDelayMs);
    InstallSignalHandlers();
    PrepareCrashRestore();
    SetUpColours();
    SetUpGlyphs();
    full_redraw_ = true;
  }

  bool Draw(const ScreenBuffer& screen, bool now) override {
    if (!active_ || suspended_ || too_small_) return false;
    const Clock::time_point time = Clock::now();
    if (!now && !full_redraw_ && time - last_draw_ < kMinDrawInterval) return false;
    if (!full_redraw_ && !screen.dirty()) return true;
    for (int row = 1; row <= kRows; ++row) {
      if (full_redraw_ || screen.RowDirty(row)) DrawRow(screen, row);
    }
    move(screen.row() - 1, std::min(screen.column(), kColumns) - 1);
    refresh();
    full_redraw_ = false;
    last_draw_ = time;
    return true;
  }

  std::string PollKey(int timeout_ms) override {
    if (!active_ || suspended_) return {};
    timeout(timeout_ms);
    wint_t code = 0;
    int status = get_wch(&code);
    if (status == ERR) return {};
    bool after_escape = false;
    if (status == OK && code == 27) {
      timeout(kAltFollowMs);
      status = get_wch(&code);
      if (status == ERR) return keys::kEsc;
      if (status == OK && (code == '[' || code == 'O'))
        return ReadSequence(static_cast<char>(code));
      after_escape = true;
    }
    if (status == KEY_CODE_YES && code == KEY_RESIZE) {
      Resized();
      return after_escape ? keys::kEsc : std::string();
    }
    return DecodeCursesKey(status == KEY_CODE_YES, static_cast<std::uint32_t>(code), after_escape);
  }

  void Beep() override {
    if (active_) beep();
  }

  void Leave() override {
    if (!active_) return;
    SetCrashRestore(nullptr);
    attrset(A_NORMAL);
    curs_set(1);
    endwin();
    // The size the terminal was asked for goes back, unless the user has set another since.
    if (winsize now{}; given_back_.ws_row != 0 && SizeNow(now) && now.ws_row == grown_.ws_row &&
                       now.ws_col == grown_.ws_col) {
      WriteToTerminal(SizeRequest(given_back_));
    }
    given_back_ = {};
    delscreen(screen_);
    screen_ = nullptr;
    active_ = false;
    suspended_ = false;
  }

  // The child starts on a clear terminal, as on DOS: the text from before the run is not
  // left around what the screen showed.
  void Suspend() override {
    if (!active_ || suspended_) return;
    def_prog_mode();
    endwin();
    WriteToTerminal(Capability("clear"));
    suspended_ = true;
  }

  void Resume() override {
    if (!suspended_) return;
    reset_prog_mode();
    clearok(curscr, TRUE);  // the child has written over the screen
    suspended_ = false;
    Resized();
  }

 private:
  /// A terminal that cannot move its cursor to a cell (TERM=dumb) would show nothing of the
  /// screen while the keys still act on it.
  static void CheckCursorAddressing() {
    const char* cup = tigetstr(const_cast<char*>("cup"));
    if (cup != nullptr && cup != reinterpret_cast<char*>(-1)) return;
    const char* term = std::getenv("TERM");
    throw HostFailure{"TALLYGAP cannot drive this terminal: TERM=" +
                      PrintableValue(term != nullptr ? term : "") + " cannot place the cursor."};
  }

  /// The terminal's size as the system has it now; false when it cannot tell.
  static bool SizeNow(winsize& size) {
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0;
  }

  /// The xterm window-size request, which many terminals honour and the rest ignore.
  static std::string SizeRequest(const winsize& size) {
    return "\x1b[8;" + std::to_string(size.ws_row) + ";" + std::to_string(size.ws_col) + "t";
  }

  // A terminal smaller than the screen (most open at 80 x 24) is asked for the rows and
  // columns it lacks, and given a moment to grow; whatever it became, curses takes it.
  void AskForRoom(int& rows, int& columns) {
    winsize before{};
    if (!SizeNow(before)) return;
    winsize wanted = before;
    wanted.ws_row = static_cast<unsigned short>(std::max<int>(before.ws_row, kRows));
    wanted.ws_col = static_cast<unsigned short>(std::max<int>(before.ws_col, kColumns));
    WriteToTerminal(SizeRequest(wanted));
    winsize now = before;
    const Clock::time_point deadline = Clock::now() + kGrowWait;
    while ((now.ws_row < kRows || now.ws_col < kColumns) && Clock::now() < deadline &&
           PendingSignal() == 0) {
      std::this_thread::sleep_for(kGrowPoll);
      if (!SizeNow(now)) now = before;
    }
    if (now.ws_row == before.ws_row && now.ws_col == before.ws_col) return;
    given_back_ = before;
    grown_ = now;
    rows = now.ws_row;
    columns = now.ws_col;
    resize_term(rows, columns);
  }

  static void CheckSize(int rows, int columns) {
    if (rows >= kRows && columns >= kColumns) return;
    std::string larger;
    if (rows < kRows)
      larger = std::to_string(kRows - rows) + (kRows - rows == 1 ? " row" : " rows") + " taller";
    if (columns < kColumns) {
      if (!larger.empty()) larger += " and ";
      larger += std::to_string(kColumns - columns) +
                (kColumns - columns == 1 ? " column" : " columns") + " wider";
    }
    throw HostFailure{"TALLYGAP needs a terminal of at least 80 x 25 (this one is " +
                      std::to_string(columns) + " x " + std::to_string(rows) +
                      "): make the window " + larger +
                      ", or open one of that size (xterm -geometry 80x25)."};
  }

  void SetUpColours() {
    colours_ = has_colors();
    if (!colours_) return;
    start_color();
    sixteen_ = COLORS >= 16 && COLOR_PAIRS >= 128;
    if (!sixteen_ && COLOR_PAIRS < 64) {
      colours_ = false;
      return;
    }
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    const int foregrounds = sixteen_ ? 16 : 8;
    for (int fg = 0; fg < foregrounds; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        const short pair = PairNumber(fg, bg);
        if (pair == 0) continue;
        const short colour = static_cast<short>(kCursesColor[fg & 7] + (fg >= 8 ? 8 : 0));
        init_pair(pair, colour, kCursesColor[static_cast<std::size_t>(bg)]);
      }
    }
  }

  void SetUpGlyphs() {
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    for (int byte = 0; byte < 256; ++byte) {
      const char32_t glyph = Cp437ToUnicode(static_cast<unsigned char>(byte));
      wchar_t shown = static_cast<wchar_t>(glyph);
      if (!utf8 && (glyph < 0x20 || glyph >= 0x7F)) {
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        if (std::wcrtomb(bytes, shown, &state) == static_cast<std::size_t>(-1)) {
          shown = AsciiStandIn(static_cast<unsigned char>(byte));
        }
      }
      glyphs_[static_cast<std::size_t>(byte)] = shown;
    }
  }

  // Where the terminal cannot show "≤" or "≥" they become "<=" and ">=" (a file of exactly
  // one cluster is a short one: "<" alone would say otherwise), the rest of the row moved one
  // cell right over a blank at its end; without such a blank, "<" and ">".
  void DrawRow(const ScreenBuffer& screen, int row) {
    int spare = 0;
    while (spare < kColumns && screen.at(row, kColumns - spare).ch == ' ') ++spare;
    int x = 0;
    for (int column = 1; column <= kColumns && x < kColumns; ++column) {
      const Cell& cell = screen.at(row, column);
      const bool widened = spare > 0 && (cell.ch == 0xF3 || cell.ch == 0xF2) &&
                           glyphs_[cell.ch] != static_cast<wchar_t>(Cp437ToUnicode(cell.ch));
      DrawCell(cell, row, x++, glyphs_[cell.ch]);
      if (widened) {
        --spare;
        DrawCell(cell, row, x++, L'=');
      }
    }
  }

  void DrawCell(const Cell& cell, int row, int x, wchar_t glyph) {
    {
      attr_t attributes = A_NORMAL;
      int foreground = cell.foreground;
      if (!sixteen_ && foreground >= 8) {
        attributes |= A_BOLD;
        foreground -= 8;
      }
      if (cell.blink) attributes |= A_BLINK;
      short pair = 0;
      if (colours_) {
        pair = PairNumber(foreground, cell.background);
      } else if (cell.background != 0) {
        attributes |= A_REVERSE;
      }
      const wchar_t text[2] = {glyph, L'\0'};
      cchar_t shown{};
      setcchar(&shown, text, attributes, pair, nullptr);
      mvadd_wch(row - 1, x, &shown);  // the last cell of the screen gives ERR: harmless
    }
  }

  // The rest of an escape sequence that the terminal's description does not list (tmux
  // sends ESC [ 1 ~ for Home whatever TERM says), decoded from its bytes.
  std::string ReadSequence(char second) {
    std::string bytes = {'\x1b', second};
    std::string key;
    for (;;) {
      if (DecodeTerminalBytes(bytes, false, key) != 0) return key;
      wint_t code = 0;
      timeout(kAltFollowMs);
      const int status = get_wch(&code);
      if (status != OK || code >= 0x80) {
        if (status == KEY_CODE_YES) ungetch(static_cast<int>(code));
        if (status == OK) unget_wch(static_cast<wchar_t>(code));
        DecodeTerminalBytes(bytes, true, key);
        return key;
      }
      bytes += static_cast<char>(code);
    }
  }

  // What endwin would send, taken now: a crash handler may not call into curses. Normal
  // attributes, the cursor shown, the keypad and the alternate screen left; then the size the
  // terminal had before it grew, when it did.
  void PrepareCrashRestore() {
    SetCrashRestore(nullptr);
    crash_restore_.reset_size = 0;
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
      AppendReset(crash_restore_, Capability(name));
    }
    if (given_back_.ws_row != 0) AppendReset(crash_restore_, SizeRequest(given_back_));
    SetCrashRestore(&crash_restore_);
  }

  // A new size: a screen too small shows a notice until it is large enough again; then
  // everything is drawn afresh.
  void Resized() {
    int rows = 0, columns = 0;
    getmaxyx(stdscr, rows, columns);
    // A size the user chose after the one asked for stays when the run ends.
    if (given_back_.ws_row != 0 && (rows != grown_.ws_row || columns != grown_.ws_col)) {
      given_back_ = {};
      PrepareCrashRestore();
    }
    too_small_ = rows < kRows || columns < kColumns;
    erase();
    if (too_small_) mvaddstr(0, 0, "Enlarge the terminal to at least 80 x 25.");
    refresh();
    full_redraw_ = true;
  }

  SCREEN* screen_ = nullptr;
  bool active_ = false;
  bool suspended_ = false;
  bool too_small_ = false;
  bool full_redraw_ = true;
  bool colours_ = false;
  bool sixteen_ = false;
  winsize given_back_{};  // the size before the terminal grew when asked; rows 0: none
  winsize grown_{};       // the size it grew to
  std::array<wchar_t, 256> glyphs_{};
  Clock::time_point last_draw_{};
  CrashRestore crash_restore_;
};

}  // namespace

std::unique_ptr<Renderer> MakeCursesRenderer() {
  return std::make_unique<CursesRenderer>();
}

}  // namespace host
