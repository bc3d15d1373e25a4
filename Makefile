BUILD ?= build
PREFIX ?= /usr/local

.PHONY: all deps configure build run test install clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD)

run: build
	$(BUILD)/bin/Orbly

test: build
	scripts/run-tests $(BUILD)

# The app, orbly-hook, the desktop entry (which registers orbly://) and the icon.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)
	-update-desktop-database $(DESTDIR)$(PREFIX)/share/applications 2>/dev/null

clean:
	rm -rf $(BUILD)
