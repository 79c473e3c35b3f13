// The in-memory host for tests.
