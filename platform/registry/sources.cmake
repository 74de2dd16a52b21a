# The registry on SQLite.
