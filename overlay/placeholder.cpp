// Removed once the overlay windows have sources of their own.
