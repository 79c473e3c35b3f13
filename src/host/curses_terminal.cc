// The curses terminal: renders the screen buffer and decodes keys.
