# Ledgerix: the two commands a newcomer needs are `make run` and `make test`.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/asan
FUZZ_DIR := build/fuzz
ARGS ?=

.PHONY: run test build build-test deps deps-test install package demo fuzz bench clean

run: build
	./$(RELEASE_DIR)/ledgerix $(ARGS)

build: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DLEDGERIX_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

test: build-test
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS)

build-test: deps-test
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DLEDGERIX_SANITIZE=ON -DLEDGERIX_TESTS=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

deps:
	@scripts/install-deps run

deps-test:
	@scripts/install-deps test

clean:
	rm -rf build
