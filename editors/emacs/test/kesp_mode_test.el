;;; kesp_mode_test.el --- kesp-mode in Emacs, and kesp-db lsp through eglot -*- lexical-binding: t -*-

;; The mode byte-compiled without a warning, which files open as plans, the
;; highlighting, the indentation of fmt, and kesp-db lsp through Debian's
;; eglot on the sample database: the findings through flymake at their
;; lines, completion of a node, a quick fix applied and formatting. Run as
;;   KESP_DB=... KESP_FOLDER=... emacs --batch -l kesp_mode_test.el -f ert-run-tests-batch-and-exit

;;; Code:

(require 'ert)
(require 'cl-lib)
(require 'eglot)

(defconst kesp-test-mode-file
  (expand-file-name "../kesp-mode.el" (file-name-directory (or load-file-name buffer-file-name))))

(defconst kesp-test-folder
  (file-name-as-directory (or (getenv "KESP_FOLDER") (make-temp-file "kesp-mode-test" t))))

(delete-directory kesp-test-folder t)
(make-directory kesp-test-folder t)
(load kesp-test-mode-file nil t)

(defun kesp-test-write (name lines)
  "Write LINES to the file NAME under the test folder; its path."
  (let ((path (expand-file-name name kesp-test-folder)))
    (make-directory (file-name-directory path) t)
    (with-temp-file path
      (dolist (line lines)
        (insert line "\n")))
    path))

(defun kesp-test-open (path)
  "Visit PATH afresh, the mode chosen as for any file; the buffer."
  (let ((old (find-buffer-visiting path)))
    (when old
      (with-current-buffer old
        (set-buffer-modified-p nil))
      (kill-buffer old)))
  (let ((kesp-start-eglot nil))
    (find-file path)))

(defun kesp-test-lines ()
  (split-string (buffer-substring-no-properties (point-min) (point-max)) "\n"))

(ert-deftest kesp-mode-byte-compiles-without-warnings ()
  (let* ((folder (make-temp-file "kesp-mode-compile" t))
         (copy (expand-file-name "kesp-mode.el" folder))
         (byte-compile-error-on-warn t))
    (copy-file kesp-test-mode-file copy)
    ;; A warning is an error, and the file is not compiled.
    (should (byte-compile-file copy))
    (should (file-exists-p (concat copy "c")))
    (delete-directory folder t)))

(ert-deftest kesp-mode-files-that-open-as-plans ()
  ;; file name, lines, the mode expected
  (kesp-test-write "database/NODES.BIN" '("x"))
  (dolist (case '(("route.txt" ("ROUTE ABQ-ATL" "  DIRECT" "    ABQ 90") kesp-mode)
                  ("commented.txt" ("; my plan" "" " ,- ;another comment" "  report phx-las") kesp-mode)
                  ("prefix.txt" ("ROUTEABQ ATL") kesp-mode)
                  ("notes.txt" ("Things to pack" "route 66 map") text-mode)
                  ("comment-only.txt" ("; ROUTE ABQ-ATL") text-mode)
                  ("empty.txt" () text-mode)
                  ("database/beside.txt" ("Things to pack") kesp-mode)
                  ("plan.kesp" ("; anything at all") kesp-mode)
                  ("flight.pln" ("DIRECT") kesp-mode)
                  ("no-extension" ("" "\t, Route abq atl") kesp-mode)
                  ("other" ("DIRECT") fundamental-mode)
                  ("notes.el" ("ROUTE ABQ-ATL") emacs-lisp-mode)))
    (let ((name (nth 0 case)))
      (kesp-test-open (kesp-test-write name (nth 1 case)))
      (should (equal (list name (nth 2 case)) (list name major-mode))))
    (kesp-test-open (kesp-test-write "late.txt" (append (make-list 200 ";") '("ROUTE ABQ-ATL"))))
    (should (eq major-mode 'text-mode))))

(defun kesp-test-face-at (line-text word)
  "The face of WORD's first letter on the line that begins with LINE-TEXT."
  (goto-char (point-min))
  (should (re-search-forward (concat "^[ \t]*" (regexp-quote line-text)) nil t))
  (beginning-of-line)
  (back-to-indentation)
  (should (search-forward word (line-end-position) t))
  (let ((face (get-text-property (match-beginning 0) 'face)))
    (if (listp face) (car face) face)))

(ert-deftest kesp-mode-highlighting ()
  (kesp-test-open (kesp-test-write "syntax.kesp"
                                   '("  ; a comment that names ROUTE ABQ-ATL"
                                     "route abq,atl extra"
                                     "  direct"
                                     "    abq 90 ignored words"
                                     "  Airway V12"
                                     "    tcc 400"
                                     "    ATL 359"
                                     "    IAH-360"
                                     "    SEA,007"
                                     "    ZUN 090;"
                                     "    DFW 9a"
                                     "REPORTATL-ABQ"
                                     "ROUTE ABQ-XYZ"
                                     "direct 90")))
  (font-lock-ensure)
  ;; line, word, face
  (dolist (case '(("; a comment" "ROUTE" font-lock-comment-face)
                  ("route abq" "route" font-lock-keyword-face)
                  ("route abq" "abq" kesp-airport)
                  ("route abq" "atl" kesp-airport)
                  ("route abq" "extra" nil)
                  ("direct" "direct" font-lock-keyword-face)
                  ("abq 90" "abq" font-lock-variable-name-face)
                  ("abq 90" "90" kesp-radial)
                  ("abq 90" "ignored" kesp-ignored)
                  ("Airway" "Airway" font-lock-keyword-face)
                  ("Airway" "V12" font-lock-type-face)
                  ("tcc 400" "400" kesp-bad-radial)
                  ("ATL 359" "359" kesp-radial)
                  ("IAH-360" "360" kesp-bad-radial)
                  ("SEA,007" "007" kesp-radial)
                  ("ZUN 090;" "090" kesp-bad-radial)
                  ("DFW 9a" "9a" kesp-bad-radial)
                  ("REPORTATL" "REPORT" font-lock-keyword-face)
                  ("REPORTATL" "ATL" kesp-airport)
                  ("REPORTATL" "ABQ" kesp-airport)
                  ("ROUTE ABQ-XYZ" "XYZ" nil)
                  ("direct 90" "90" nil)))
    (should (equal case (list (nth 0 case) (nth 1 case) (kesp-test-face-at (nth 0 case) (nth 1 case))))))
  ;; M-; makes a comment that kesp skips, and takes it back.
  (goto-char (point-min))
  (forward-line 1)
  (comment-region (line-beginning-position) (line-end-position))
  (should (equal "; route abq,atl extra" (buffer-substring-no-properties (line-beginning-position) (line-end-position))))
  (uncomment-region (line-beginning-position) (line-end-position))
  (should (equal "route abq,atl extra" (buffer-substring-no-properties (line-beginning-position) (line-end-position))))
  (set-buffer-modified-p nil))

(ert-deftest kesp-mode-indents-as-fmt ()
  (kesp-test-open (kesp-test-write "indent.kesp"
                                   '("   route abq-phx"
                                     "direct"
                                     ",-prf 246 ; kept"
                                     "\t\tairway v185"
                                     "  ; a comment keeps its place"
                                     "sdyt 236"
                                     ""
                                     "  REPORT PHX ABQ")))
  (indent-region (point-min) (point-max))
  (should (equal '("route abq-phx" "  direct" "    prf 246 ; kept" "  airway v185"
                   "  ; a comment keeps its place" "    sdyt 236" "" "REPORT PHX ABQ" "")
                 (kesp-test-lines)))
  ;; A new line takes the indentation of what would follow the line above,
  ;; and point moves past it.
  (dolist (case '((1 2) (2 4) (3 4) (8 2)))
    (goto-char (point-min))
    (forward-line (1- (car case)))
    (end-of-line)
    (newline-and-indent)
    (should (equal case (list (car case) (current-column))))
    (delete-region (line-beginning-position 0) (line-beginning-position))
    (delete-char -1)
    (forward-line 1))
  (set-buffer-modified-p nil))

;;;; The language server

(ert-deftest kesp-mode-without-the-program ()
  ;; Told once, and no server tried.
  (let ((kesp-db-program (expand-file-name "no-such-kesp-db" kesp-test-folder))
        (kesp--told-no-program nil)
        (told nil))
    (cl-letf (((symbol-function 'message) (lambda (format &rest args) (push (apply #'format format args) told))))
      (dolist (name '("one.kesp" "two.kesp"))
        (let ((path (kesp-test-write name '("ROUTE ABQ-PHX"))))
          (when (find-buffer-visiting path)
            (kill-buffer (find-buffer-visiting path)))
          (find-file path)
          (run-hooks 'post-command-hook)
          (should-not (eglot-current-server)))))
    (should (equal 1 (length told)))
    (should (string-match-p "no-such-kesp-db not found, so plans are not checked as you type" (car told)))))

(defun kesp-test-wait (condition &optional seconds)
  "Wait until CONDITION holds, up to SECONDS (10); whether it does."
  (let ((until (+ (float-time) (or seconds 10))))
    (while (and (not (funcall condition)) (< (float-time) until))
      (accept-process-output nil 0.05))
    (funcall condition)))

(defun kesp-test-line (number)
  (save-excursion
    (goto-char (point-min))
    (forward-line (1- number))
    (buffer-substring-no-properties (line-beginning-position) (line-end-position))))

(ert-deftest kesp-mode-language-server-through-eglot ()
  (let* ((program (getenv "KESP_DB"))
         (database (expand-file-name "sample" kesp-test-folder))
         (kesp-db-program program)
         (kesp-database database)
         (eglot-sync-connect t)
         (plan (kesp-test-write "plans/plan.txt"
                                '("route abq-phx"       ; 1
                                  "  direct"            ; 2
                                  "    prx 246"         ; 3: PRX is not a node (PRF is)
                                  "  airway v185"       ; 4
                                  "    sdyt 237"        ; 5: odd radial
                                  "    dci 238"))))     ; 6
    (should program)
    (make-directory database t)
    (should (eq 0 (call-process program nil nil nil "sample" database)))
    (when (find-buffer-visiting plan)
      (kill-buffer (find-buffer-visiting plan)))
    (find-file plan)
    (should (eq major-mode 'kesp-mode))
    ;; eglot-ensure connects after the command that opened the plan.
    (run-hooks 'post-command-hook)
    (should (kesp-test-wait (lambda () (eglot-current-server))))
    (should (kesp-test-wait (lambda () (>= (length (flymake-diagnostics)) 2))))
    ;; line, the text in the message, the type
    (let ((found (mapcar (lambda (d)
                           (list (line-number-at-pos (flymake-diagnostic-beg d))
                                 (flymake-diagnostic-text d)
                                 (flymake-diagnostic-type d)))
                         (flymake-diagnostics))))
      (dolist (want '((3 "node PRX not found in database" eglot-error)
                      (5 "odd radial 237 is stored as 236" eglot-warning)))
        (should (cl-find-if (lambda (d) (and (= (nth 0 d) (nth 0 want))
                                             (string-match-p (regexp-quote (nth 1 want)) (nth 1 d))
                                             (eq (nth 2 d) (nth 2 want))))
                            found))))
    ;; The first column of the finding is the misspelt word.
    (let ((d (cl-find-if (lambda (d) (= 3 (line-number-at-pos (flymake-diagnostic-beg d)))) (flymake-diagnostics))))
      (should (equal "prx" (buffer-substring-no-properties (flymake-diagnostic-beg d) (flymake-diagnostic-end d)))))

    ;; The quick fix with PRF among the code actions at the misspelt node.
    (goto-char (point-min))
    (forward-line 2)
    (back-to-indentation)
    (let (offered (last-nonmenu-event ?a))
      (cl-letf (((symbol-function 'completing-read)
                 (lambda (_prompt collection &rest _)
                   (setq offered (mapcar #'car collection))
                   (cl-find-if (lambda (title) (string-match-p "PRF" title)) offered))))
        (call-interactively #'eglot-code-actions))
      (should (equal "    PRF 246" (kesp-test-line 3)))
      (should (cl-find-if (lambda (title) (string-match-p "PRF" title)) offered)))
    (should (kesp-test-wait (lambda () (not (cl-find-if (lambda (d) (= 3 (line-number-at-pos (flymake-diagnostic-beg d))))
                                                         (flymake-diagnostics))))))

    ;; Completion of a node prefix on a new node line after PRF.
    (goto-char (point-min))
    (forward-line 3)
    (insert "    DC\n")
    (forward-char -1)
    (let* ((capf (eglot-completion-at-point))
           (labels (all-completions (buffer-substring-no-properties (nth 0 capf) (nth 1 capf)) (nth 2 capf))))
      (should (equal "DC" (buffer-substring-no-properties (nth 0 capf) (nth 1 capf))))
      (should (member "DCI" labels)))
    (delete-region (line-beginning-position) (line-beginning-position 2))

    ;; Formatting through the server: keywords and names in upper case.
    (eglot-format-buffer)
    (should (equal '("ROUTE ABQ-PHX" "  DIRECT" "    PRF 246" "  AIRWAY V185" "    SDYT 237" "    DCI 238" "")
                   (kesp-test-lines)))
    (set-buffer-modified-p nil)
    (eglot-shutdown (eglot-current-server))))

;;; kesp_mode_test.el ends here
