# Sourced by the benchmarks: the company databases they convert or back up,
# in the shapes an installation may hold.
#
#   bench_make_company SHAPE DB SIZE_MB SERVER   creates DB (about SIZE_MB MB)
#                                                 through SERVER (host/port)
#
# Shapes:
#   indices   two tables, a foreign key and three secondary indices on the
#             large one (the restore, which rebuilds the indices, dominates);
#   respaldo  one wide table and its primary key (the backup through the
#             Firebird 3.0 server weighs as much as the restore);
#   blobs     one table with its key, an index and a text blob in every row,
#             as the suite's companies keep notes, descriptions and documents
#             (the backup reads every blob on its own).
# The blobs shape takes, from the environment, QUILLMAST_BENCH_BLOBS (blob
# columns per row, default 1), QUILLMAST_BENCH_BLOB_BYTES (bytes of text in
# each blob, default 100, at most 32000); every shape takes
# QUILLMAST_BENCH_PAGE_SIZE (default 8192).
# Needs QUILLMAST_TEST_FB_USER and QUILLMAST_TEST_FB_PASSWORD (scripts/test-settings.sh).

bench_isql() {
  ISC_USER="$QUILLMAST_TEST_FB_USER" ISC_PASSWORD="$QUILLMAST_TEST_FB_PASSWORD" isql-fb -q -b -i /dev/stdin >/dev/null
}

bench_make_company() {
  local shape="$1" db="$2" size_mb="$3" server="$4" rows
  local page="${QUILLMAST_BENCH_PAGE_SIZE:-8192}"
  case $shape in
    indices)
      # About 160 bytes of row and index per invoice.
      rows=$((size_mb * 5200))
      bench_isql <<SQL
CREATE DATABASE '$server:$db' PAGE_SIZE $page;
CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(80) NOT NULL, SALDO NUMERIC(15,2));
CREATE TABLE FACTURAS (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE INTEGER NOT NULL REFERENCES CLIENTES,
  FECHA DATE NOT NULL, TOTAL NUMERIC(15,2) NOT NULL, NOTA VARCHAR(100));
CREATE INDEX IX_FACTURAS_FECHA ON FACTURAS (FECHA);
CREATE INDEX IX_FACTURAS_TOTAL ON FACTURAS (TOTAL);
CREATE INDEX IX_FACTURAS_NOTA ON FACTURAS (NOTA);
SET TERM ^ ;
EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN
  WHILE (I <= 5000) DO BEGIN INSERT INTO CLIENTES VALUES (:I, 'cliente ' || :I, :I * 10.25); I = I + 1; END
  I = 1;
  WHILE (I <= $rows) DO BEGIN
    INSERT INTO FACTURAS VALUES (:I, MOD(:I, 5000) + 1, DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01'),
      MOD(:I * 7919, 1000003) * 1.5, 'nota de la factura numero ' || :I || ' del cliente ' || MOD(:I, 5000));
    I = I + 1; END
END^
SET TERM ; ^
COMMIT;
SQL
      ;;
    respaldo)
      # About 190 bytes of row per movement and only the primary key's index:
      # 500,000 movements for 90 MB.
      rows=$((size_mb * 5560))
      bench_isql <<SQL
CREATE DATABASE '$server:$db' PAGE_SIZE $page;
CREATE TABLE MOVIMIENTOS (ID INTEGER NOT NULL PRIMARY KEY, CUENTA VARCHAR(20) NOT NULL, FECHA DATE NOT NULL,
  IMPORTE NUMERIC(15,2) NOT NULL, SALDO NUMERIC(15,2), REFERENCIA VARCHAR(40), CONCEPTO VARCHAR(100),
  USUARIO VARCHAR(20));
SET TERM ^ ;
EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN
  WHILE (I <= $rows) DO BEGIN
    INSERT INTO MOVIMIENTOS VALUES (:I, 'CTA-' || MOD(:I * 31, 99991), DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01'),
      MOD(:I * 7919, 1000003) * 1.5, MOD(:I * 104729, 10000019) * 0.25, 'REF/' || :I || '/' || MOD(:I * 13, 7919),
      'movimiento numero ' || :I || ' de la cuenta ' || MOD(:I * 31, 99991) || ' concepto ' ||
        MOD(:I * 17, 1000003) || ' ' || MOD(:I * 7, 65521),
      'usuario' || MOD(:I, 97));
    I = I + 1; END
END^
SET TERM ; ^
COMMIT;
SQL
      ;;
    blobs)
      local blobs="${QUILLMAST_BENCH_BLOBS:-1}" bytes="${QUILLMAST_BENCH_BLOB_BYTES:-100}" j columns="" values=""
      ((blobs >= 1 && bytes >= 1 && bytes <= 32000)) ||
        { echo "bench: QUILLMAST_BENCH_BLOBS must be at least 1, QUILLMAST_BENCH_BLOB_BYTES 1 to 32000" >&2; exit 64; }
      for j in $(seq 1 "$blobs"); do
        columns+=", NOTA$j BLOB SUB_TYPE TEXT"
        values+=", RPAD('nota $j del documento ' || :I || ' del cliente ' || MOD(:I, 5000) || ': ', $bytes, 'texto libre ')"
      done
      # About 95 bytes of row and index besides its blobs, and each blob
      # about 40 bytes besides its text (measured: 253,000 documents of one
      # 100-byte note took 57 MB): 232,000 such documents for 52 MB.
      rows=$((size_mb * 1048576 / (95 + blobs * (bytes + 40))))
      bench_isql <<SQL
CREATE DATABASE '$server:$db' PAGE_SIZE $page;
CREATE TABLE DOCUMENTOS (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE INTEGER NOT NULL, FECHA DATE NOT NULL,
  IMPORTE NUMERIC(15,2) NOT NULL$columns);
CREATE INDEX IX_DOCUMENTOS_FECHA ON DOCUMENTOS (FECHA);
SET TERM ^ ;
EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN
  WHILE (I <= $rows) DO BEGIN
    INSERT INTO DOCUMENTOS VALUES (:I, MOD(:I, 5000) + 1, DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01'),
      MOD(:I * 7919, 1000003) * 1.5$values);
    I = I + 1; END
END^
SET TERM ; ^
COMMIT;
SQL
      ;;
    *) echo "bench: unknown shape '$shape' (indices, respaldo, blobs)" >&2; exit 64 ;;
  esac
}
