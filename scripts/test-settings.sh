# Settings shared by the test scripts. The SYSDBA password of the local test
# server is a test setting only; the product never carries it. It has at most
# nine characters because the login window's password edit takes no more.
: "${QUILLMAST_TEST_FB_PASSWORD:=qmtest350}"
: "${QUILLMAST_TEST_FB_USER:=SYSDBA}"
: "${QUILLMAST_TEST_FB_HOST:=localhost}"
: "${QUILLMAST_TEST_FB_PORT:=3050}"
export QUILLMAST_TEST_FB_PASSWORD QUILLMAST_TEST_FB_USER QUILLMAST_TEST_FB_HOST QUILLMAST_TEST_FB_PORT
