BUILD ?= build

.PHONY: all deps configure build run test clean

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

clean:
	rm -rf $(BUILD)
