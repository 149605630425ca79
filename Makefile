# Thin wrapper: set-up, build and run in one command each.
BUILD ?= build
# The issue folder built into the program (relative to this directory, or absolute).
ISSUE ?= issues/01
# Or several, one program with a shelf of them: ISSUES="issues/01 issues/02".
ISSUES ?=
JOBS ?= $(shell nproc)
# Most end-to-end tests wait on the clock rather than the processor, so tests
# run at least four at a time even on a two-core machine.
TEST_JOBS ?= $(shell n=$$(nproc); [ $$n -lt 4 ] && n=4; echo $$n)

.PHONY: all deps configure build run test bench install deb deb-check clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_ISSUE="$(ISSUE)" -DVESK_ISSUES="$(ISSUES)" >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/vesk $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

bench: build
	@scripts/install-deps.sh bench
	@cmake --build $(BUILD) -j $(JOBS) --target bench_all
	@bench/run-all.sh $(BUILD)

# Installs into $(DESTDIR)$(PREFIX): bin/vesk, the man page and the README.
PREFIX ?= /usr/local
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package of the issue, $(BUILD)/NAME_VERSION_ARCH.deb, named
# from its manifest.
deb: build
	@cd $(BUILD) && name=$$(sed -n 's/^set(VESK_PACKAGE_NAME "\(.*\)")$$/\1/p' issue-package/package.cmake) && \
	  cpack -G DEB >/dev/null && ls "$$PWD/$${name}"_*.deb

# The package installed with apt-get into a fresh Debian root made with
# debootstrap, then started there (root and network to the Debian mirror).
deb-check: build
	@cd $(BUILD) && ctest --output-on-failure -R '^package_chroot$$'

clean:
	@rm -rf $(BUILD)
