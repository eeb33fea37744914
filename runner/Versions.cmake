# Product versions "<version>+<build>" of the two shell programs. Each program carries its own
# (the Windows programs in their version resources); the application module reads it from the
# program that runs it.
set(LOCKMERE_PRODUCT_VERSION "1.8.6+58")
set(TANDREL_INSTALLER_PRODUCT_VERSION "1.8.1+4")
