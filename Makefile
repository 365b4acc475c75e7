# Ledgerix: the two commands a newcomer needs are `make run` and `make test`.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/asan
FUZZ_DIR := build/fuzz
ARGS ?=
PREFIX ?= /usr/local
# The desktop reads autostart entries from /etc/xdg/autostart; an install elsewhere than /usr
# or /usr/local keeps its entry under its own prefix (or give AUTOSTART_DIR=...).
AUTOSTART_DIR ?= $(if $(filter /usr /usr/local,$(PREFIX)),/etc/xdg/autostart,$(PREFIX)/etc/xdg/autostart)

.PHONY: run test build build-test deps deps-test install package package-test demo fuzz bench clean

run: build
	./$(RELEASE_DIR)/src/ledgerix $(ARGS)

# Warnings are errors (LEDGERIX_WERROR) in the test build only: a newer compiler's new warning
# must never keep a user from running, installing or packaging the program.
build: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DLEDGERIX_TESTS=OFF -DLEDGERIX_WERROR=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

test: build-test
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS)

build-test: deps-test
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DLEDGERIX_SANITIZE=ON -DLEDGERIX_TESTS=ON \
	  -DLEDGERIX_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

# Fuzzing: clang-14 with libFuzzer, ASan and UBSan over the whole build; each target runs for
# FUZZ_SECONDS from its committed corpus (fuzz/<target>/corpus, read only) plus what it found
# before (build/fuzz/corpus/<target>); a crash leaves its input in build/fuzz/artifacts.
FUZZ_SECONDS ?= 60
FUZZ_FLAGS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer

fuzz: deps-test
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DLEDGERIX_TESTS=ON -DLEDGERIX_SANITIZE=OFF -DLEDGERIX_FUZZ=ON -DLEDGERIX_WERROR=ON \
	  "-DCMAKE_CXX_FLAGS=$(FUZZ_FLAGS)"
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	@set -e; mkdir -p $(FUZZ_DIR)/artifacts; \
	while read -r name binary corpus; do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$name; \
	  echo "fuzz: $$name for $(FUZZ_SECONDS) s"; \
	  $$binary -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=$(FUZZ_DIR)/artifacts/$$name- \
	    $(FUZZ_DIR)/corpus/$$name $$corpus < /dev/null; \
	done < $(FUZZ_DIR)/fuzz/targets.txt

# Install from the release build under PREFIX (DESTDIR honoured): sudo make install
install: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DLEDGERIX_TESTS=OFF -DLEDGERIX_WERROR=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DLEDGERIX_AUTOSTART_DIR=$(AUTOSTART_DIR)
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_DIR)

# The Debian package, prefix /usr: $(RELEASE_DIR)/ledgerix_<version>_<arch>.deb
package: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DLEDGERIX_TESTS=OFF -DLEDGERIX_WERROR=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr -DLEDGERIX_AUTOSTART_DIR=/etc/xdg/autostart
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	cd $(RELEASE_DIR) && cpack -G DEB

# Checks the package with lintian (any error or warning fails), installs it with apt, checks
# it, and purges it again (root, apt; not in make test).
package-test: deps-test package
	tests/packaging/package-test $(RELEASE_DIR)

# Every kind of notification on the display, with a temporary hive and log.
demo: build
	scripts/demo $(RELEASE_DIR)

deps:
	@scripts/install-deps run

deps-test:
	@scripts/install-deps test

clean:
	rm -rf build
