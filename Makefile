# Shorthands for scripts/dev, which needs only bash and apt (a fresh system has no make).
BUILD ?= build
PREFIX ?= /usr/local
export BUILD

.PHONY: all deps build run test install clean

all: build

deps build run test:
	bash scripts/dev $@

# The app, orbly-hook, the desktop entry (which registers orbly://) and the icon.
install:
	bash scripts/dev install $(PREFIX)

clean:
	rm -rf $(BUILD)
